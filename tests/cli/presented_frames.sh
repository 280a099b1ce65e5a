# Sourced by the tests that start the real game on SDL's dummy video driver.
#
# run_to_frame FRAMES STDERR COMMAND...: runs COMMAND (the game) in the current directory until it
# has presented frame FRAMES, then asks it to quit with SIGTERM as a desktop would; the function's
# status is the game's. A game that ends by itself first (a start-up fault) ends the wait.
#
# What shows a frame presented: with SDL_VIDEO_DUMMY_SAVE_FRAMES set, the dummy driver saves each
# presented frame of the game's window as SDL_window1-NNNNNNNN.bmp in the current directory. Every
# frame's file up to a few past FRAMES is made a link to /dev/null beforehand, but frame FRAMES's:
# nothing is written but that one picture, and its file appearing is the frame coming.
run_to_frame() {
  local frames=$1 stderr_file=$2
  shift 2
  local seen frame
  seen=$(printf 'SDL_window1-%08d.bmp' "$frames")
  for ((frame = 1; frame <= frames + 30; ++frame)); do
    [ "$frame" -eq "$frames" ] || ln -sf /dev/null "$(printf 'SDL_window1-%08d.bmp' "$frame")"
  done
  SDL_VIDEO_DUMMY_SAVE_FRAMES=1 "$@" >/dev/null 2>"$stderr_file" &
  local game=$! state=R
  # A bound, not a wait: a game that never shows the frame is stopped and said so.
  local deadline=$((SECONDS + 50))
  while [ ! -e "$seen" ]; do
    # A game that has ended is gone, or a zombie until it is waited for.
    read -r _ _ state _ 2>/dev/null <"/proc/$game/stat" || break
    [ "$state" != Z ] || break
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "the game did not present frame $frames within 50 s" >>"$stderr_file"
      break
    fi
    sleep 0.01
  done
  kill -TERM "$game" 2>/dev/null
  wait "$game"
}
