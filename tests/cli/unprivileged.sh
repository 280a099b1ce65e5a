# Sourced by the start tests. Root reads every file whatever its mode, and tests and CI often run
# as root, so a file made unreadable is only unreadable to a program run as another user.
# unprivileged_prefix sets the array `unprivileged` to what runs a command as the user nobody
# (nothing when the test is not root), or exits 77, which CTest counts as skipped, saying why.
unprivileged_prefix() {
  unprivileged=()
  if [ "$(id -u)" -ne 0 ]; then return; fi
  local drop=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if command -v setpriv >/dev/null && "${drop[@]}" true 2>/dev/null; then
    unprivileged=("${drop[@]}")
    return
  fi
  echo "skipped: running as root, which reads files of any mode, and setpriv (util-linux) cannot" \
    "run the program as the user nobody here" >&2
  exit 77
}

# A temporary tree the user nobody can enter and read; the part under test is made unreadable
# afterwards.
open_to_nobody() {
  chmod -R a+rX "$1"
}
