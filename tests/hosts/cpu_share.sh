# Sourced by the window tests.
#   cpu_share STATFILE SECONDS   prints the CPU used by the process or thread of /proc STATFILE
#                                over SECONDS, as "N.NN % of a core"
cpu_share() {
    local stat=$1 seconds=$2 t0 t1 hz hundredths
    t0=$(awk '{print $14 + $15}' "$stat")
    sleep "$seconds"
    t1=$(awk '{print $14 + $15}' "$stat")
    hz=$(getconf CLK_TCK)
    hundredths=$(( (t1 - t0) * 10000 / hz / seconds ))
    printf '%d.%02d %% of a core\n' $((hundredths / 100)) $((hundredths % 100))
}
