# Sourced by the scripts: installs the Debian packages they need, once.

# Runs a command as root, through sudo when not root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the tool builds and runs with; the window's font must be there too.
# help2man makes animidx-cli's manual page from its --help.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-dejavu-extra help2man)
# What the package check runs on the built package: the Debian checker, the
# AppStream and desktop entry validators, and dpkg-deb and readelf.
PACKAGE_CHECK_PACKAGES=(lintian appstream desktop-file-utils dpkg-dev binutils)
# What the command line's tests drive it with: strace slows its flushes for
# the signal test and fails or kills its calls for the backup's; setfacl
# gives a file the ACL its backup must keep.
TEST_PACKAGES=(strace acl)
# What the benchmarks build and run with: the start-up benchmark talks to an
# X server of its own.
BENCH_PACKAGES=(libxcb1-dev xvfb)

# The Windows build: the cross compiler (the -posix one, whose thread model has
# std::mutex), GoogleTest's sources, what makes the programs' icon from the
# SVG, Wine to run what it builds with Wine's own fonts (the fonts Windows
# draws its forms with), and what the window's test and the zip check drive
# it with.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest librsvg2-bin icoutils wine64
                  wine fonts-wine xvfb xdotool imagemagick unzip)
