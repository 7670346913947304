#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

paketler=(
  build-essential cmake ninja-build pkg-config git
  clang-16 libclang-rt-16-dev clang-tools-16
  libgtest-dev libgmock-dev libbenchmark-dev
  libasio-dev nlohmann-json3-dev libfmt-dev libsodium-dev
  libngtcp2-dev libngtcp2-crypto-gnutls-dev libgnutls28-dev
  libspng-dev libcurl4-gnutls-dev libusb-1.0-0-dev libplist-dev
  libavcodec-dev libavutil-dev libswscale-dev libva-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-xtest0-dev libxcb-damage0-dev libxcb-randr0-dev
  xvfb x11-utils xdg-user-dirs
  libbrotli-dev chromium
  libmicrohttpd-dev  # the page bridge's HTTP server
  libcpp-httplib-dev  # the bridge's tests play pages with its HTTP client
  minisign  # the updater's tests sign packages with Debian's own minisign to prove the format
  libsystemd-dev  # the tray speaks D-Bus through sd-bus
  # the tray's tests: a private session bus, and a desktop side written with Python's D-Bus bindings
  dbus-daemon python3-dbus python3-gi
  xfwm4 xfce4-panel  # the tray icon seen in a real desktop panel, on Xvfb
  xclip  # the X clipboard's tests: another program that copies and pastes
  fonts-dejavu-core  # the pages' system-ui, sans-serif and monospace: stable metrics in the browser tests
  python3  # the tests' stand-in usbmux service speaks plists through its standard plistlib
)

# The pages are built with Node.js and npm; a machine that has them from elsewhere keeps its own.
command -v npm >/dev/null 2>&1 || paketler+=(nodejs npm)

eksik=()
for p in "${paketler[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || eksik+=("$p")
done
[ ${#eksik[@]} -eq 0 ] && exit 0

echo "eksik paketler kuruluyor: ${eksik[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${eksik[@]}"
