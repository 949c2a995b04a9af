#!/usr/bin/env bash
# Starts the game (its executable is the first argument) with "-fullscreen false" in an empty temporary
# working folder that also holds the single-instance lock, with a "config.xml" that names only the media
# folder (the second argument). Once the game has written "config.xml" back with its keys and, on an X
# server, the game's window shows, it sends SIGTERM, the ordinary close request, and expects exit code 0
# and the language key with its description in "config.xml". It waits for what it sees, never for a fixed
# time; the game is killed when the test's time (QUARROW_TEST_TIMEOUT, less a minute) is up.
set -u
quarrow=$1
media=$2
folder=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-smoke-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
export XDG_RUNTIME_DIR=$folder
if [[ -z ${DISPLAY:-} && -z ${SDL_VIDEODRIVER:-} ]]; then
    export SDL_VIDEODRIVER=offscreen
fi
limit=$(( ${QUARROW_TEST_TIMEOUT:-120} - 60 ))
(( limit >= 60 )) || limit=60

fail() {
    echo "FAIL: $*"
    echo "--- the game's trace:"
    cat trace.txt
    exit 1
}

echo "<configuration><application><mediadir>$media</mediadir></application></configuration>" >config.xml
"$quarrow" -fullscreen false >trace.txt 2>&1 &
pid=$!
# Waits until the command succeeds, while the game runs and the time lasts.
await() {
    local what=$1
    shift
    until "$@"; do
        # The game may end between the test above and this one: then what it waited for may have come.
        if ! kill -0 "$pid" 2>/dev/null; then
            "$@" && break
            fail "the game ended on its own before $what"
        fi
        if (( SECONDS > limit )); then
            kill -KILL "$pid"
            fail "no $what after $SECONDS seconds"
        fi
        sleep 0.1
    done
}
await "config.xml written by the game" grep -qF "<language>" config.xml
# On an X server the game's loop runs once its window shows (no window manager: the game's own).
if [[ -n ${DISPLAY:-} && ${SDL_VIDEODRIVER:-x11} == x11 ]]; then
    await "window" eval 'xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1'
fi
kill -TERM "$pid"
await "end after the close request" eval '! kill -0 "$pid" 2>/dev/null'
wait "$pid"
status=$?
[[ $status -eq 0 ]] || fail "exit code $status"
grep -qF "<!-- game language; 'ask' will display a selection screen before the game starts -->" config.xml ||
    fail "config.xml lacks the language key's description"
grep -qF "<language>ask</language>" config.xml || fail "config.xml lacks the language key"
echo "quarrow closed with exit code 0 and wrote config.xml"
