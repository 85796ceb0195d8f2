#include "KRecurring.h"

// The engine derives its recurring objects from this base; the record owns
// one and deletes it through this virtual destructor.
CKRecurring::~CKRecurring() = default;
