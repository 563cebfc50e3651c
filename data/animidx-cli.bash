# bash completion for animidx-cli: its commands, each command's options, the
# values of --band, and file names for FILE. IDs are not completed.
# It needs nothing of the bash-completion package, which loads it.

_animidx_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local before=
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()

    # The command, and whether FILE was given, from the words before this one.
    local command= file= ended= i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $command ]]; then
            [[ $word == -* ]] || command=$word
            continue
        fi
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                --band) ((i++)); [[ ${COMP_WORDS[i]} == = ]] && ((i++)); continue ;;
                -[0-9a-fA-F]*) ;;  # an ID text, not an option
                -*) continue ;;
            esac
        fi
        file=1
        break
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W 'copy clear info free' -- "$cur")
        fi
        return
    fi

    # --band VALUE, or --band=VALUE, which bash splits at the "=".
    if [[ $command == free && -z $ended ]]; then
        if [[ $prev == --band || ($prev == = && $before == --band) ]]; then
            mapfile -t COMPREPLY < <(compgen -W 'high low human' -- "$cur")
            return
        fi
    fi

    if [[ -z $ended && $cur == -* && $cur != -[0-9a-fA-F]* ]]; then
        local options='--help'
        case $command in
            copy | clear) options='--dry-run --help' ;;
            free) options='--band --help' ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi

    if [[ -z $file ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _animidx_cli animidx-cli
