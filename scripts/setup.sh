#!/usr/bin/env bash
# Installs every Debian package Tallybird needs to build, run and test.
# Idempotent and non-interactive; quick when everything is already present.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkgconf ccache
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-tools-dev qt6-l10n-tools
  qt6-tools-dev-tools linguist-qt6
  qtkeychain-qt6-dev qcoro-qt6-dev libxcb1-dev libicu-dev libssl-dev
  clang libclang-rt-14-dev
  # links the program with its start-up code together (without it: the default linker)
  lld
  # run time (qt6-wayland: the native platform on a Wayland session)
  libsecret-1-0 fonts-dejavu-core libqt6svg6 qt6-translations-l10n qt6-wayland
  # tests
  xvfb xauth x11-xkb-utils x11-utils xdotool dbus gnome-keyring libsecret-tools trayer imagemagick locales
  # tests: KDE's wallet daemon, asking for its password or to create a wallet
  libkf5wallet-bin
  # tests: real panels (labels and icon-only trays) and reading their text
  xfce4-panel xfce4-sntray-plugin xfconf xfwm4 lxqt-panel tesseract-ocr
  desktop-file-utils
  # tests: a real Wayland compositor with its X server
  weston xwayland
  # tests: the desktop portal telling GNOME's colour scheme (read from
  # GSettings through dconf)
  xdg-desktop-portal xdg-desktop-portal-gtk dconf-service dconf-gsettings-backend libglib2.0-bin
  gsettings-desktop-schemas
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Another package install may hold apt's locks (on a new machine the
# automatic upgrades do in the first minutes): wait for it, at most this
# many seconds in all.
LOCK_WAIT=${TALLYBIRD_APT_LOCK_WAIT:-900}
lock_message='^E: (Could not get lock|Unable to lock|Unable to acquire the dpkg)'

# apt-get with its arguments. dpkg's locks apt waits for itself
# (DPkg::Lock::Timeout, printing its own "Waiting for cache lock" lines);
# the lists and archive locks have no such option, so a run refused by one
# is tried again every 5 s, after one line saying so, until LOCK_WAIT ends.
apt_get() {
  local deadline=$((SECONDS + LOCK_WAIT)) told=0 status left errors
  errors=$(mktemp)
  while :; do
    left=$((deadline - SECONDS))
    [ "$left" -gt 0 ] || left=0
    # Its errors to the terminal, but for the lock's, and to a file.
    exec 3>&1
    if $SUDO apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>&1 >&3 3>&- \
      | tee "$errors" | grep -vE "$lock_message" >&2; then
      status=0
    else
      status=${PIPESTATUS[0]}
    fi
    exec 3>&-
    if [ "$status" -ne 0 ] && grep -qE "$lock_message" "$errors"; then
      if [ "$SECONDS" -lt "$deadline" ]; then
        if [ "$told" = 0 ]; then
          echo "setup: another package install holds apt's lock; waiting for it (at most ${LOCK_WAIT} s)"
          told=1
        fi
        sleep 5
        continue
      fi
      grep -E "$lock_message" "$errors" >&2
    fi
    rm -f "$errors"
    return "$status"
  done
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locales the tests pin.
need_locale=0
for l in en_US.utf8 de_DE.utf8; do
  if ! locale -a 2>/dev/null | grep -qx "$l"; then need_locale=1; fi
done
if [ "$need_locale" -eq 1 ]; then
  for l in "en_US.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8"; do
    if ! grep -qx "$l" /etc/locale.gen 2>/dev/null; then
      echo "$l" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen >/dev/null
fi
