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

    local common="--schema --app-type --exclusion --input-format --delimiter --strict -o --output --help"
    case $prev in
        --schema) COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur")); return ;;
        -o|--output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --exclusion) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
        --input-format) COMPREPLY=($(compgen -W "csv vcard ical" -- "$cur")); return ;;
        --delimiter) COMPREPLY=($(compgen -W ", ; tab" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "tsv csv json" -- "$cur")); return ;;
        --app-type|--records|--fields|--rows) return ;;
    esac

    if [ "$cword" -eq 1 ]; then
        COMPREPLY=($(compgen -W "pair walk dump schema --help --version" -- "$cur"))
        return
    fi
    local options
    case ${words[1]} in
        pair) options="$common --format --header" ;;
        walk) options="$common --sort" ;;
        dump) options="$common --records --fields" ;;
        schema)
            if [ "$cword" -eq 2 ]; then
                COMPREPLY=($(compgen -W "init show" -- "$cur"))
                return
            fi
            if [ "${words[2]}" = show ]; then
                COMPREPLY=($(compgen -W "vcard ical -o --output" -- "$cur"))
                return
            fi
            options="--input-format --delimiter --rows -o --output --help" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _ktran ktran
