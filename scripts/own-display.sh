# Sourced by the scripts that run Wine, whose dialogs and message boxes fail without an X
# display. start_own_display FIRST: when DISPLAY is unset, starts Xvfb on the first free
# display number from FIRST on and exports DISPLAY; xvfb_pid is its process (empty when a
# display was given), for the caller to end.
start_own_display() {
  xvfb_pid=
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  start_xvfb "$1"
  xvfb_pid=$started_pid
  export DISPLAY=$started_display
}

# start_screen_display FIRST: starts one more Xvfb, on the first free display number from FIRST
# on, and exports VQ_SCREEN_DISPLAY; screen_xvfb_pid is its process, for the caller to end.
# wine-run.sh runs the programs that read what the screen shows there (own-screen.txt in the
# Wine root names them), so that no other test's windows lie over theirs.
start_screen_display() {
  start_xvfb "$1"
  screen_xvfb_pid=$started_pid
  export VQ_SCREEN_DISPLAY=$started_display
}

# start_xvfb FIRST: Xvfb on the first free display number from FIRST on, once its socket is
# there; started_display and started_pid name it.
start_xvfb() {
  local display=$1
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  started_pid=$!
  started_display=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
}
