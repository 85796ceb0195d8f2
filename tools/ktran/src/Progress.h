// Progress of long runs on stderr: shown on a terminal only, so that logs
// and pipelines never get half-drawn lines.
#ifndef KTRAN_TOOL_PROGRESS_H
#define KTRAN_TOOL_PROGRESS_H

#include <string>

class CProgress {
public:
    // Shown only when bShow; callers pass whether stderr is a terminal.
    explicit CProgress(bool bShow);
    ~CProgress();

    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // Counts one more item of the task; every 10000th item redraws the line
    // "task: N records" (with nTotal: "task: N of TOTAL records").
    void Step(const std::string& strTask, long nDone, long nTotal = -1);
    // Wipes the line, so that what follows on stderr starts clean.
    void Clear();

private:
    bool m_bShow;
    size_t m_nDrawn = 0;   // length of the line on screen
};

#endif
