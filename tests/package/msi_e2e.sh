#!/usr/bin/env bash
# The installer as a Windows user meets it, under Wine (run in the build's
# Wine session: WINEPREFIX and DISPLAY are set):
#   msi_e2e.sh MSI VERSION OLDER_MSI OLDER_VERSION PUBLISHER
# The older version installs both programs, the texts, the Start menu entry
# and the entry in Apps and Features; the newer one replaces it in place (one
# entry, the newer programs); the older one is then refused and changes
# nothing; removing leaves no file, folder, menu entry or registry entry.
set -euo pipefail
msi=$1 version=$2 older_msi=$3 older=$4 publisher=$5

# Wine would copy the Start menu entry into the Linux desktop's menus too.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
folder="$WINEPREFIX/drive_c/Program Files/animidx"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
files=(animidx.exe animidx-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)

failed=0
fail() { echo "msi test: $*" >&2; failed=1; }

msiexec() { wine msiexec "$1" "$(winepath -w "$2")" /qn </dev/null; }

# The entries of Apps and Features named animidx, one line each: the
# version and the publisher, tab-separated.
apps_entries() {
  wine reg query "$uninstall" /s </dev/null | tr -d '\r' | awk '
    /^HKEY_/ { if (name == "animidx") print version "\t" publisher; name = version = publisher = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { sub(/^ *Publisher +REG_SZ +/, ""); publisher = $0 }
    END { if (name == "animidx") print version "\t" publisher }'
}

# The Start menu entries for animidx, one path a line. Windows puts a
# per-machine package's entries into every user's Start menu, Wine into the
# installing user's.
menu_entries() {
  local entry
  for entry in "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/animidx.lnk" \
               "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/animidx.lnk; do
    [ ! -f "$entry" ] || echo "$entry"
  done
}

# The state of an installed VERSION: every file (the programs are the
# build's, whichever version the installer says), one Start menu entry that
# starts the window, and one entry of VERSION in Apps and Features.
expect_installed() {
  local want=$1 f said menu
  for f in "${files[@]}"; do [ -f "$folder/$f" ] || fail "$f is not installed ($want)"; done
  said=$(wine "$folder/animidx-cli.exe" --version </dev/null | head -n1 | tr -d '\r')
  [ "$said" = "animidx-cli $version" ] || fail "the installed animidx-cli.exe says '$said' ($want)"
  menu=$(menu_entries)
  if [ "$(grep -c . <<<"$menu")" -ne 1 ]; then
    fail "not one Start menu entry ($want): '$menu'"
  elif ! grep -aF 'C:\Program Files\animidx\animidx.exe' "$menu" >/dev/null; then
    fail "the Start menu entry does not start animidx.exe ($want)"
  fi
  [ "$(apps_entries)" = "$want"$'\t'"$publisher" ] ||
    fail "Apps and Features lists '$(apps_entries)', not one entry of $want by $publisher"
}

expect_removed() {
  [ ! -e "$folder" ] || fail "the folder is left behind: $(ls -A "$folder" | tr '\n' ' ')"
  [ -z "$(menu_entries)" ] || fail "the Start menu entry is left behind"
  [ -z "$(apps_entries)" ] || fail "Apps and Features still lists: $(apps_entries)"
}

# A run before this one may have left either installed.
msiexec /x "$msi" >/dev/null 2>&1 || true
msiexec /x "$older_msi" >/dev/null 2>&1 || true
expect_removed
[ "$failed" -eq 0 ] || { echo "msi test: the prefix was not clean to begin with" >&2; exit 1; }

msiexec /i "$older_msi" || fail "the older installer ($older) failed: $?"
expect_installed "$older"

msiexec /i "$msi" || fail "the upgrade to $version failed: $?"
expect_installed "$version"

if msiexec /i "$older_msi" 2>/dev/null; then fail "the older installer ran over the newer version"; fi
expect_installed "$version"

msiexec /x "$msi" || fail "the removal failed: $?"
expect_removed

[ "$failed" -eq 0 ] || exit 1
echo "msi test: $older installed, upgraded in place to $version, $older refused over it, removed without a trace"
