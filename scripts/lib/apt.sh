# Debian packages for the project's scripts (scripts/setup, scripts/build-windows), which source
# this file. apt-get runs as root, through sudo for other users.

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get without questions, waiting for another apt-get to let go of its lock.
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# Installs those of the named packages that are not installed yet; does nothing when all are.
install_missing_packages() {
  local package
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
  fi
}
