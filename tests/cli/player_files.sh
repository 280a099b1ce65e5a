#!/usr/bin/env bash
# The real game (SDL's dummy drivers, a scratch HOME) meeting what a hostile or unlucky machine
# leaves where its files go, and the signals that end it. Each case says how the game must end.
# Usage: player_files.sh CASE GAME SIM
#
#   record_fifo, record_device   --record onto a FIFO, or a link to /dev/null: refused at once
#                                 (exit 2, one line), and left as it is
#   records_fifo, records_zero   records.txt a FIFO, or a link to /dev/zero: --records refuses at
#                                 once (exit 1); the game starts, says so once, and ends on SIGTERM
#   settings_fifo                settings.txt a FIFO: the game starts with the defaults, says so
#   data_dir_open, data_dir_theirs
#                                 a data directory others may write to, or another user's (root
#                                 only): the game says so once, keeps nothing there
#   SIGTERM, SIGINT, SIGHUP, SIGQUIT
#                                 the game ended by the signal as a quit ends it: exit 0, and the
#                                 recording written to its last frame, to be played back
set -u
case_name=$1
game=$2
sim=$3

dir=$(mktemp -d)
trap 'kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
pid=
fail() {
  echo "FAIL: $case_name: $*" >&2
  [ -f "$dir/err" ] && echo "stderr: $(cat "$dir/err")" >&2
  exit 1
}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$dir HOME=$dir/home
export XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config
mkdir -p "$dir/home" "$dir/data/nearsight" "$dir/config/nearsight"
chmod 700 "$dir/data/nearsight" "$dir/config/nearsight"

# waits_for TEST...: until the test holds, for at most 30 s (the game is slow only under load).
waits_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || fail "waited 30 s for: $*"
    sleep 0.1
  done
}
running() { kill -0 "$pid" 2>/dev/null; }
said() { grep -Eq -- "$1" "$dir/err"; }
# The frames the recording holds, from its last line "# N frames".
frames_in() { tail -n 1 "$1" | sed -n 's/^# \([0-9]*\) frames$/\1/p'; }
recorded_some() { [ "$(frames_in "$dir/run.txt")" -gt 0 ] 2>/dev/null; }

# start ARGS...: the game in the background, its stderr in $dir/err.
start() {
  "$game" "$@" >/dev/null 2>"$dir/err" &
  pid=$!
}
# ends_with SIGNAL STATUS: sends the signal, and the game must end with that status.
ends_with() {
  kill "-$1" "$pid"
  wait "$pid"
  local status=$?
  pid=
  [ $status -eq "$2" ] || fail "ended with status $status after $1, not $2"
}
lines_said() { [ "$(wc -l <"$dir/err")" -eq "$1" ] || fail "expected $1 line(s) on stderr"; }

case $case_name in
  record_fifo | record_device)
    if [ "$case_name" = record_fifo ]; then
      mkfifo "$dir/run.txt"
      says='run\.txt: is a FIFO \(named pipe\), not a regular file; not written, and left as it is$'
    else
      ln -s /dev/null "$dir/run.txt"
      says='run\.txt: is a character device, not a regular file; not written, and left as it is$'
    fi
    timeout 30 "$game" --record "$dir/run.txt" >/dev/null 2>"$dir/err"
    status=$?
    [ $status -eq 2 ] || fail "status $status"
    said "^nearsight: the recording $dir/$says" || fail "not said"
    lines_said 1
    if [ "$case_name" = record_fifo ]; then
      [ -p "$dir/run.txt" ] || fail "the FIFO was replaced"
    else
      [ -L "$dir/run.txt" ] && [ -c /dev/null ] || fail "the link or the device was replaced"
    fi
    ;;
  records_fifo | records_zero)
    records=$dir/data/nearsight/records.txt
    if [ "$case_name" = records_fifo ]; then
      mkfifo "$records"
      says='is a FIFO \(named pipe\), not a regular file'
    else
      ln -s /dev/zero "$records"
      says='is a character device, not a regular file'
    fi
    timeout 30 "$game" --records >/dev/null 2>"$dir/err"
    status=$?
    [ $status -eq 1 ] || fail "--records: status $status"
    said "^nearsight: $records: $says$" || fail "--records: not said"
    start
    waits_for said "records\.txt: $says; finished runs are not kept until it can be read"
    ends_with TERM 0
    lines_said 1
    if [ "$case_name" = records_fifo ]; then [ -p "$records" ]; else [ -L "$records" ]; fi ||
      fail "replaced"
    ;;
  settings_fifo)
    settings=$dir/config/nearsight/settings.txt
    mkfifo "$settings"
    start
    waits_for said "settings\.txt: is a FIFO \(named pipe\), not a regular file; the default settings are used"
    ends_with TERM 0
    lines_said 1
    [ -p "$settings" ] || fail "replaced"
    ;;
  data_dir_open | data_dir_theirs)
    data=$dir/data/nearsight
    if [ "$case_name" = data_dir_open ]; then
      chmod 777 "$data"
      says='others than you may write to it \(mode 0777\)'
    else
      [ "$(id -u)" -eq 0 ] || { echo "skipped: only root can give a directory away"; exit 77; }
      chown 65534:65534 "$data"
      says='is owned by user 65534, not by you \(user 0\)'
    fi
    timeout 30 "$game" --records >/dev/null 2>"$dir/err"
    [ $? -eq 1 ] || fail "--records: not refused"
    said "^nearsight: no records: $data: $says" || fail "--records: not said"
    start
    waits_for said "^nearsight: finished runs are not kept: $data: $says"
    ends_with TERM 0
    lines_said 1
    [ -z "$(ls -A "$data")" ] || fail "something was written into it: $(ls -A "$data")"
    ;;
  SIGTERM | SIGINT | SIGHUP | SIGQUIT)
    # The game is ended once it has presented frame 200: past the recording's save as the title
    # comes (frame 151) and well before the next (300 frames on), so it has played frames that
    # only the quit's write can keep. The dummy driver saves each presented frame as a picture;
    # every frame's file but that one is a link to /dev/null, so its file appearing is the frame.
    mkdir "$dir/frames"
    for ((frame = 1; frame <= 600; ++frame)); do
      [ "$frame" -eq 200 ] || ln -s /dev/null "$(printf '%s/frames/SDL_window1-%08d.bmp' "$dir" "$frame")"
    done
    (cd "$dir/frames" && SDL_VIDEO_DUMMY_SAVE_FRAMES=1 exec "$game" --record "$dir/run.txt" \
      >/dev/null 2>"$dir/err") &
    pid=$!
    waits_for test -e "$dir/frames/SDL_window1-00000200.bmp"
    waits_for recorded_some
    before=$(frames_in "$dir/run.txt")
    ends_with "${case_name#SIG}" 0
    lines_said 0
    after=$(frames_in "$dir/run.txt")
    [ -n "$after" ] && [ "$after" -gt "$before" ] ||
      fail "the recording holds $after frames, not more than the $before saved before"
    "$sim" --input "$dir/run.txt" --frames "$after" >/dev/null 2>"$dir/err" ||
      fail "the recording does not play back"
    ;;
  *) echo "unknown case $case_name" >&2; exit 1 ;;
esac
echo "ok: $case_name"
