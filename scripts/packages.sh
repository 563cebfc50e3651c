# Sourced by the scripts: installs the Debian packages they need, once, and
# gives what the package builds share: Debian's build flags and the time.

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
# AppStream and desktop entry validators, dpkg-deb and readelf, and
# hardening-check (devscripts, whose recommends it does not need).
PACKAGE_CHECK_PACKAGES=(lintian appstream desktop-file-utils dpkg-dev binutils devscripts)
# What the tests build and drive the programs with: GoogleTest; strace slows
# the command line's flushes for the signal test and fails or kills its calls
# for the backup's; setfacl gives a file the ACL its backup must keep; the
# window's keyboard test types on an X server of its own and compares
# screenshots.
TEST_PACKAGES=(libgtest-dev strace acl xvfb xdotool imagemagick file)
# The fuzz targets' compiler and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# What the benchmarks build and run with: the start-up benchmark talks to an
# X server of its own; they are built with Debian's flags (dpkg-buildflags).
BENCH_PACKAGES=(libxcb1-dev xvfb dpkg-dev)

# The Windows build: the cross compiler (the -posix one, whose thread model has
# std::mutex), GoogleTest's sources, what makes the programs' icon from the
# SVG, Wine to run what it builds with Wine's own fonts (the fonts Windows
# draws its forms with), and what the window's test and the zip check drive
# it with, and wixl, which makes the installer.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest librsvg2-bin icoutils wine64
                  wine fonts-wine xvfb xdotool imagemagick unzip wixl)

# The CMake cache variables that build as Debian builds its own packages:
# dpkg-buildflags' flags with every hardening feature (bind now too), the
# preprocessor's with the compiler's, as CMake has no variable of their own.
# Into the array DEBIAN_FLAGS.
debian_flags() {
  local -x DEB_BUILD_MAINT_OPTIONS=hardening=+all
  local cxx ld
  cxx="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ld=$(dpkg-buildflags --get LDFLAGS)
  DEBIAN_FLAGS=("-DCMAKE_CXX_FLAGS=$cxx" "-DCMAKE_EXE_LINKER_FLAGS=$ld" "-DCMAKE_SHARED_LINKER_FLAGS=$ld"
                "-DCMAKE_MODULE_LINKER_FLAGS=$ld")
}

# The time the packages' files carry, and the manual pages' date: the last
# commit's (or, outside a git checkout, CHANGELOG.md's), so that two builds
# of one commit make the same packages. The zip keeps local times: UTC.
reproducible_time() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CHANGELOG.md)
  fi
  export SOURCE_DATE_EPOCH TZ=UTC
}
