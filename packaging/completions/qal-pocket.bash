# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for qal-pocket                               -*- shell-script -*-
# Commands, each command's jobs and options, presets, targets, and files by extension.
# To add a command or an option: extend the tables at the top.

_qal_pocket_commands="info firmware screen recorder memory"
_qal_pocket_global="--device --timeout --verbose --trace --help --version --screenshot"
declare -A _qal_pocket_jobs=(
    [firmware]="check update"
    [recorder]="list copy"
    [memory]="read write clear show import diff"
)
declare -A _qal_pocket_options=(
    [info]="--json"
    [firmware check]="--target"
    [firmware update]="--target --yes --verify --verify-wait --json"
    [screen]="--area --preset --frame-colour -o --output --watch --count --interval --json"
    [recorder list]="--json"
    [recorder copy]="--all --raw --flac --skip-existing -o --output --json"
    [memory read]="-o --output --json"
    [memory write]="--verify --json"
    [memory clear]="--yes --json"
    [memory show]="--csv --json"
    [memory import]="--base -o --output --json"
    [memory diff]="--csv --json"
)

_qal_pocket() {
    local cur prev words cword
    _init_completion -n : || return

    # The command and its job: the first two words that are neither options nor their values.
    local command="" job="" i word
    local -a args=()
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --device | --timeout | --verify-wait | --screenshot | --target | --area | --preset | --frame-colour | -o | --output | --count | --interval | --base)
                ((i++)) ;;
            -*) ;;
            *) args+=("$word") ;;
        esac
    done
    command=${args[0]:-}
    job=${args[1]:-}

    case $prev in
        --device) return ;;  # HOST[:PORT]
        --timeout | --verify-wait) return ;;  # MS
        --target) COMPREPLY=($(compgen -W "pocket lan" -- "$cur")); return ;;
        --preset) COMPREPLY=($(compgen -W "full-vga full-wvga diagram-vga diagram-wvga" -- "$cur")); return ;;
        --area | --frame-colour) return ;;
        --screenshot) _filedir png; return ;;
        --base) _filedir Mem; return ;;
        -o | --output)
            case $command in
                recorder) _filedir -d ;;
                screen) _filedir '@(png|bmp)' ;;
                memory) _filedir Mem ;;
                *) _filedir ;;
            esac
            return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$_qal_pocket_global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$_qal_pocket_commands" -- "$cur"))
        fi
        return
    fi

    local key=$command
    if [[ -n ${_qal_pocket_jobs[$command]:-} ]]; then
        if [[ -z $job ]]; then
            [[ $cur == -* ]] || { COMPREPLY=($(compgen -W "${_qal_pocket_jobs[$command]}" -- "$cur")); return; }
        fi
        key="$command $job"
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_qal_pocket_options[$key]:-} --device --timeout --verbose --trace --help" -- "$cur"))
        return
    fi
    case $key in
        "firmware update" | "firmware check") _filedir '@(QSW|qsw|BIN|bin)' ;;
        "memory write" | "memory show" | "memory diff") _filedir Mem ;;
        "memory import") _filedir csv ;;
    esac
} && complete -F _qal_pocket qal-pocket
