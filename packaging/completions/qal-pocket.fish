# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for qal-pocket: commands, each command's jobs and options, presets, targets,
# and files by extension. To add a command or an option: add a line below.

function __qal_pocket_args
    # The words that are neither options nor option values, after the program's name.
    set -l words (commandline -opc)
    set -e words[1]
    set -l args
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch $word
            case --device --timeout --verify-wait --screenshot --target --area --preset --frame-colour -o --output --count --interval --base
                set skip 1
            case '-*'
            case '*'
                set -a args $word
        end
    end
    set -q args[1]; and printf '%s\n' $args
end

function __qal_pocket_is
    # True when the command (and the job, if given) are the ones typed so far.
    set -l args (__qal_pocket_args)
    test (count $args) -ge (count $argv); or return 1
    for i in (seq (count $argv))
        test "$args[$i]" = "$argv[$i]"; or return 1
    end
end

function __qal_pocket_count
    test (count (__qal_pocket_args)) -eq $argv[1]
end

function __qal_pocket_files
    # Files with one of the extensions given, and folders.
    set -l token (commandline -ct)
    for f in $token*
        if test -d $f
            printf '%s/\n' $f
        else
            for ext in $argv
                string match -q -- "*.$ext" $f; and printf '%s\n' $f
            end
        end
    end
end

complete -c qal-pocket -f
complete -c qal-pocket -l device -x -d "The device's address, HOST[:PORT]"
complete -c qal-pocket -l timeout -x -d 'How long the device may stay silent, MS (default 3000)'
complete -c qal-pocket -l verbose -d "Each step of the job on standard error"
complete -c qal-pocket -l trace -d 'Every frame sent and received, in hex, on standard error'
complete -c qal-pocket -s h -l help -d 'Usage, commands and options'
complete -c qal-pocket -s v -l version -d "The program's version"
complete -c qal-pocket -n '__qal_pocket_count 0' -l screenshot -r -d 'Window only: save a picture of the window'

# Commands
complete -c qal-pocket -n '__qal_pocket_count 0' -a info -d 'Which image runs, and its version text'
complete -c qal-pocket -n '__qal_pocket_count 0' -a firmware -d 'Update the Pocket software or the LAN driver'
complete -c qal-pocket -n '__qal_pocket_count 0' -a screen -d "Copy the device's screen into a picture"
complete -c qal-pocket -n '__qal_pocket_count 0' -a recorder -d 'List and copy the recordings'
complete -c qal-pocket -n '__qal_pocket_count 0' -a memory -d 'Read, write, clear, show, import or compare the memory slots'

# info [--json]; firmware update FILE --target pocket|lan [--yes] [--verify [--verify-wait MS]] [--json]
complete -c qal-pocket -n '__qal_pocket_is firmware; and __qal_pocket_count 1' -a update -d 'Send a firmware file'
complete -c qal-pocket -n '__qal_pocket_is firmware update; and __qal_pocket_count 2' -a '(__qal_pocket_files QSW qsw BIN bin)'
complete -c qal-pocket -n '__qal_pocket_is firmware update' -l target -x -a 'pocket lan' -d 'What the file is'
complete -c qal-pocket -n '__qal_pocket_is firmware update' -l yes -d 'Answer Yes to the question about an older version'
complete -c qal-pocket -n '__qal_pocket_is firmware update' -l json -d 'A JSON result object'
complete -c qal-pocket -n '__qal_pocket_is info' -l json -d 'A JSON object'
complete -c qal-pocket -n '__qal_pocket_is firmware update' -l verify -d 'Ask the device for its mode and version afterwards'
complete -c qal-pocket -n '__qal_pocket_is firmware update' -l verify-wait -x -d 'How long --verify waits for the device, MS'

# firmware check FILE --target pocket|lan
complete -c qal-pocket -n '__qal_pocket_is firmware; and __qal_pocket_count 1' -a check -d 'What Start would do with a firmware file'
complete -c qal-pocket -n '__qal_pocket_is firmware check; and __qal_pocket_count 2' -a '(__qal_pocket_files QSW qsw BIN bin)'
complete -c qal-pocket -n '__qal_pocket_is firmware check' -l target -x -a 'pocket lan' -d 'What the file is'

# screen [--area X,Y,W,H | --preset NAME] [--frame-colour #RRGGBB] [-o FILE|-] [--watch | --count N] [--interval MS] [--json]
complete -c qal-pocket -n '__qal_pocket_is screen' -l area -x -d 'The area in device pixels, X,Y,W,H'
complete -c qal-pocket -n '__qal_pocket_is screen' -l preset -x -a 'full-vga full-wvga diagram-vga diagram-wvga' -d 'A named area'
complete -c qal-pocket -n '__qal_pocket_is screen' -l frame-colour -x -d 'The colour of the frame, #RRGGBB'
complete -c qal-pocket -n '__qal_pocket_is screen' -s o -l output -x -a '(__qal_pocket_files png bmp)' -d 'The picture to write'
complete -c qal-pocket -n '__qal_pocket_is screen' -l watch -d 'Rewrite the file after each complete frame until interrupted'
complete -c qal-pocket -n '__qal_pocket_is screen' -l count -x -d 'A numbered series of N frames'
complete -c qal-pocket -n '__qal_pocket_is screen' -l interval -x -d 'The pause after each frame in ms'
complete -c qal-pocket -n '__qal_pocket_is screen' -l json -d 'The files written as a JSON object'

# recorder list [--json] | recorder copy ROW|--all [--raw|--flac] [--skip-existing] [-o DIR] [--json]
complete -c qal-pocket -n '__qal_pocket_is recorder; and __qal_pocket_count 1' -a list -d 'The recordings, one per line'
complete -c qal-pocket -n '__qal_pocket_is recorder; and __qal_pocket_count 1' -a copy -d 'Copy recordings to files'
complete -c qal-pocket -n '__qal_pocket_is recorder copy' -l all -d 'Every recording of the list'
complete -c qal-pocket -n '__qal_pocket_is recorder copy' -l raw -d "The device's data as received (.HEX)"
complete -c qal-pocket -n '__qal_pocket_is recorder copy' -l flac -d 'The decoded recording as FLAC'
complete -c qal-pocket -n '__qal_pocket_is recorder copy' -l skip-existing -d 'Leave files that are already there'
complete -c qal-pocket -n '__qal_pocket_is recorder' -l json -d 'JSON on standard output'
complete -c qal-pocket -n '__qal_pocket_is recorder copy' -s o -l output -x -a '(__fish_complete_directories)' -d 'The folder to write into'

# memory read -o FILE [--json] | memory write FILE [--verify] [--json] | memory clear [--yes] [--json]
# memory show FILE [--csv|--json] | memory import CSV [--base FILE] -o FILE [--json] | memory diff A B [--csv|--json]
complete -c qal-pocket -n '__qal_pocket_is memory; and __qal_pocket_count 1' -a read -d 'Read the slots into a memory file'
complete -c qal-pocket -n '__qal_pocket_is memory; and __qal_pocket_count 1' -a write -d 'Write a memory file to the device'
complete -c qal-pocket -n '__qal_pocket_is memory; and __qal_pocket_count 1' -a clear -d 'Clear all slots'
complete -c qal-pocket -n '__qal_pocket_is memory; and __qal_pocket_count 1' -a show -d 'Show a memory file'
complete -c qal-pocket -n '__qal_pocket_is memory; and __qal_pocket_count 1' -a import -d 'A memory file from CSV'
complete -c qal-pocket -n '__qal_pocket_is memory; and __qal_pocket_count 1' -a diff -d 'Compare two memory files'
complete -c qal-pocket -n '__qal_pocket_is memory read' -s o -l output -x -a '(__qal_pocket_files Mem)' -d 'The memory file to write'
complete -c qal-pocket -n '__qal_pocket_is memory write; and __qal_pocket_count 2' -a '(__qal_pocket_files Mem)'
complete -c qal-pocket -n '__qal_pocket_is memory show; and __qal_pocket_count 2' -a '(__qal_pocket_files Mem)'
complete -c qal-pocket -n '__qal_pocket_is memory clear' -l yes -d 'Clear without asking'
complete -c qal-pocket -n '__qal_pocket_is memory show' -l csv -d 'Comma-separated values'
complete -c qal-pocket -n '__qal_pocket_is memory diff' -l csv -d 'Comma-separated values'
complete -c qal-pocket -n '__qal_pocket_is memory diff; and __qal_pocket_count 2' -a '(__qal_pocket_files Mem)'
complete -c qal-pocket -n '__qal_pocket_is memory diff; and __qal_pocket_count 3' -a '(__qal_pocket_files Mem)'
complete -c qal-pocket -n '__qal_pocket_is memory import; and __qal_pocket_count 2' -a '(__qal_pocket_files csv)'
complete -c qal-pocket -n '__qal_pocket_is memory import' -l base -x -a '(__qal_pocket_files Mem)' -d 'The memory file for the other bytes'
complete -c qal-pocket -n '__qal_pocket_is memory import' -s o -l output -x -a '(__qal_pocket_files Mem)' -d 'The memory file to write'
complete -c qal-pocket -n '__qal_pocket_is memory write' -l verify -d 'Read every slot back afterwards'
complete -c qal-pocket -n '__qal_pocket_is memory' -l json -d 'JSON on standard output'
