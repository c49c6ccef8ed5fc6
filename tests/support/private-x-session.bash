# Sourced by the scripts that run a test on its own X server (run-on-xvfb, run-on-xorg-dummy).
#
# Many tests start servers at once, from one suite or from two suites side by side. Choosing a free display
# number beforehand (as `xvfb-run -a` does) races: two servers pick the same number and one test finds no
# display. The server picks its number itself instead (-displayfd) and reports it once it takes clients.
# Each test also gets its own home and runtime folders, so that nothing one test's program writes there
# (settings, sockets, caches) reaches another test or the developer's own.

# private_x_session_begin: a private folder tree and the variables that point into it.
private_x_session_begin() {
  x_session_dir=$(mktemp -d "${TMPDIR:-/tmp}/lv-x-session.XXXXXX")
  x_server_pid=""
  trap private_x_session_end EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  local name
  for name in home config cache data state runtime; do mkdir -m 700 "$x_session_dir/$name"; done
  export HOME="$x_session_dir/home" XDG_CONFIG_HOME="$x_session_dir/config" XDG_CACHE_HOME="$x_session_dir/cache"
  export XDG_DATA_HOME="$x_session_dir/data" XDG_STATE_HOME="$x_session_dir/state"
  export XDG_RUNTIME_DIR="$x_session_dir/runtime"
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
}

private_x_session_end() {
  if [ -n "$x_server_pid" ]; then
    kill "$x_server_pid" 2>/dev/null || true
    wait "$x_server_pid" 2>/dev/null || true
  fi
  rm -rf "$x_session_dir"
}

# private_x_server_start SERVER ARGS...: starts the server with a fresh cookie, waits until it takes clients
# and exports DISPLAY and XAUTHORITY. The server reads its cookie from a file of its own: the client's entry
# needs the display number, which is known only once the server has chosen it.
private_x_server_start() {
  local cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # Made empty beforehand, and private, so that xauth does not remark on their absence.
  (umask 077 && : >"$x_session_dir/server-auth" && : >"$x_session_dir/Xauthority")
  xauth -q -f "$x_session_dir/server-auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  mkfifo "$x_session_dir/displayfd"
  "$@" -displayfd 3 -auth "$x_session_dir/server-auth" -noreset -nolisten tcp \
    3>"$x_session_dir/displayfd" >"$x_session_dir/server.log" 2>&1 &
  x_server_pid=$!
  # The server writes its number and a newline once ready; if it dies first, the fifo closes empty.
  local number=""
  read -r -t 60 number <"$x_session_dir/displayfd" || true
  if [ -z "$number" ]; then
    echo "the X server did not start:" >&2
    tail -20 "$x_session_dir/server.log" >&2
    exit 1
  fi
  export DISPLAY=":$number" XAUTHORITY="$x_session_dir/Xauthority"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
}
