# bash completion for ktran: subcommands, their options, and data files.
_ktran()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local common="--schema --app-type --exclusion --input-format --delimiter --encoding --strict --fold -o --output --help"
    case $prev in
        --schema) COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur")); return ;;
        -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --exclusion) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
        --input-format) COMPREPLY=($(compgen -W "csv vcard ical" -- "$cur")); return ;;
        --delimiter) COMPREPLY=($(compgen -W ", ; tab" -- "$cur")); return ;;
        --encoding) COMPREPLY=($(compgen -W "UTF-8 UTF-16 windows-1252 ISO-8859-1 ISO-8859-15 MACINTOSH CP850" -- "$cur")); return ;;
        --format)
            case ${words[1]} in
                diff) COMPREPLY=($(compgen -W "text tsv json" -- "$cur")) ;;
                walk|dump) COMPREPLY=($(compgen -W "text json" -- "$cur")) ;;
                *) COMPREPLY=($(compgen -W "tsv csv json" -- "$cur")) ;;
            esac
            return ;;
        --color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")); return ;;
        --fold) COMPREPLY=($(compgen -W "none unicode accents" -- "$cur")); return ;;
        --app-type|--records|--fields|--rows) return ;;
        --compare|--map|--map-a|--map-b)
            # The column names of the first CSV file on the line, comma-separated
            # choices being typed one after the other.
            local word file header
            for word in "${words[@]:2}"; do
                case $word in *.csv|*.tsv) [ -r "$word" ] && { file=$word; break; } ;; esac
            done
            [ -n "$file" ] || return
            IFS= read -r header < "$file"
            header=${header%$'\r'}
            local prefix=${cur%,*} IFS=$'\n'
            [ "$prefix" = "$cur" ] && prefix= || prefix+=,
            COMPREPLY=($(tr ',;\t' '\n\n\n' <<< "$header" | tr -d '"' | while read -r word; do
                [[ $prev == --map* ]] && word+="="
                [[ "$prefix$word" == "$cur"* ]] && printf '%s\n' "$prefix$word"
            done))
            compopt -o nospace 2>/dev/null
            return ;;
    esac

    if [ "$cword" -eq 1 ]; then
        COMPREPLY=($(compgen -W "pair diff walk dump schema --help --version" -- "$cur"))
        return
    fi
    local options
    case ${words[1]} in
        pair) options="$common --compare --map --map-a --map-b --format --header --unpaired-a --explain --by-id --by-content" ;;
        diff) options="$common --compare --map --map-a --map-b --format --color --explain --exit-code --by-id --by-content" ;;
        walk) options="$common --sort --format" ;;
        dump) options="$common --records --fields --format" ;;
        schema)
            if [ "$cword" -eq 2 ]; then
                COMPREPLY=($(compgen -W "init show" -- "$cur"))
                return
            fi
            if [ "${words[2]}" = show ]; then
                COMPREPLY=($(compgen -W "vcard ical -o --output" -- "$cur"))
                return
            fi
            options="--input-format --delimiter --encoding --rows --compare -o --output --help" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _ktran ktran
