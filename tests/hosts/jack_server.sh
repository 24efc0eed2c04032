# Sourced by the host tests that need a JACK dummy server.
#   jack_server_start NAME LOGFILE [jackd driver options...]   starts it and waits until it answers
#   jack_server_stop                                           stops it and waits for it to leave
#
# JACK keeps at most eight servers in its registry in /dev/shm and frees an entry only when a
# server of the same name starts again, so the tests use fixed names. Servers killed earlier
# under other names can fill the registry for good: when no JACK server runs at all, what is
# left in /dev/shm belongs to nobody and is removed first.

jack_forget_dead_servers() {
    local server
    for server in jackd jackdbus jackdmp; do
        pgrep -x "$server" >/dev/null 2>&1 && return 0
    done
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-* \
           /dev/shm/jack_*_0_0 2>/dev/null || true
}

jack_server_start() {
    local name=$1 log=$2
    shift 2
    export JACK_DEFAULT_SERVER=$name
    export JACK_NO_AUDIO_RESERVATION=1
    export JACK_NO_START_SERVER=1
    # One test at a time clears and starts, so a server just started is never cleared away.
    exec 9>/tmp/aurolen-jack-start.lock
    flock -w 60 9
    jack_forget_dead_servers
    # A long client timeout keeps a busy test machine from dropping the plug-in.
    jackd --no-realtime -t 5000 -n "$name" -d dummy "$@" >"$log" 2>&1 9>&- &
    jack_server_pid=$!
    timeout 15 jack_wait -w -t 10 >/dev/null 2>&1
    local started=$?
    exec 9>&-
    return $started
}

jack_server_stop() {
    [ -n "${jack_server_pid:-}" ] || return 0
    kill "$jack_server_pid" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$jack_server_pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$jack_server_pid" 2>/dev/null || true
}
