# Reads a valgrind memcheck log and prints four numbers: errors whose stack
# passes through dyewalk.mex or poisdraw.mex (or the MEX files that the
# regular expression -v mex=... names), leak records whose allocation
# does, errors elsewhere, and the bytes lost in records allocated after
# Octave's start-up (Octave leaks a fixed, slightly varying amount while it
# starts; every allocation of a MEX call has our frame in its stack).
function flush() {
    if (head ~ /lost in loss record/) {
        if (mine) ourLeaks++
        else if (!startup && head !~ /indirectly lost/) {
            bytes = head
            sub(/ .*/, "", bytes)
            gsub(/,/, "", bytes)
            runLost += bytes
        }
    } else if (head ~ /^(Invalid |Conditional jump|Use of uninitialised|Syscall param|Mismatched|Source and destination overlap|Argument .* of function|Process terminating|Jump to the invalid|.*has a fishy)/) {
        if (mine) ourErrors++; else otherErrors++
    }
    head = ""; mine = 0; startup = 0
}
BEGIN { if (mex == "") mex = "dyewalk[.]mex|poisdraw[.]mex" }
{ sub(/^==[0-9]+== ?/, "") }
/^$/ { flush(); next }
head == "" { head = $0 }
$0 ~ mex { mine = 1 }
/interpreter::interpreter\(|interpreter::initialize|interpreter::execute_startup_files|load_path::initialize/ { startup = 1 }
END { flush(); printf "%d %d %d %d\n", ourErrors, ourLeaks, otherErrors, runLost }
