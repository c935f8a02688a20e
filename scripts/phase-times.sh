# Sourced by CI and the scripts it runs:
#   phase NAME COMMAND...   runs the command and, when QUARRIVALE_PHASE_LOG
#                           names a file, adds "NAME<TAB>seconds<TAB>status"
#   phase_table             prints that file as a table with the total
# A phase that fails is recorded before the failure goes on up.

phase() {
    local name="$1" started=$SECONDS status=0
    shift
    "$@" || status=$?
    if [ -n "${QUARRIVALE_PHASE_LOG:-}" ]; then
        printf '%s\t%s\t%s\n' "$name" "$((SECONDS - started))" "$status" >>"$QUARRIVALE_PHASE_LOG"
    fi
    return "$status"
}

phase_table() {
    [ -s "${QUARRIVALE_PHASE_LOG:-}" ] || return 0
    awk -F'\t' '
        function clock(s) { return sprintf("%d min %02d s", int(s / 60), s % 60) }
        BEGIN { printf "\n| phase | time | result |\n|---|---:|---|\n" }
        { printf "| %s | %s | %s |\n", $1, clock($2), ($3 == 0 ? "passed" : "failed (" $3 ")") }
        END { printf "\n" }' "$QUARRIVALE_PHASE_LOG"
}
