# Reads a valgrind memcheck log and prints four numbers: errors whose stack
# passes through dyewalk.mex or poisdraw.mex, leak records whose allocation
# does, errors elsewhere, and the bytes definitely plus indirectly lost.
function flush() {
    if (head ~ /lost in loss record/) {
        if (mine) ourLeaks++
    } else if (head ~ /^(Invalid |Conditional jump|Use of uninitialised|Syscall param|Mismatched|Source and destination overlap|Argument .* of function|Process terminating|Jump to the invalid|.*has a fishy)/) {
        if (mine) ourErrors++; else otherErrors++
    }
    head = ""; mine = 0
}
{ sub(/^==[0-9]+== ?/, "") }
/^$/ { flush(); next }
head == "" { head = $0 }
/dyewalk\.mex|poisdraw\.mex/ { mine = 1 }
/^ *(definitely|indirectly) lost: / { gsub(/,/, "", $3); lost += $3 }
END { flush(); printf "%d %d %d %d\n", ourErrors, ourLeaks, otherErrors, lost }
