# Shared by build-windows.sh and test-windows.sh (sourced, not run): finds the Windows bundle
# (Qt and the libraries built for x86_64-w64-mingw32), installs the host packages the Windows
# build and its tests need, and unpacks the bundle into the Windows build folder.
#
# In: here (the source tree). Out: win_build (the build folder), win_deps (the unpacked bundle's
# prefix, after win_unpack_bundle), win_tarball or win_prefix_given (what was found).

win_build="${MERKANT_WINDOWS_BUILD_DIR:-$here/build-windows}"
win_bundle_name="mingw64-qt6.4.2-deps"

# Finds the bundle: MERKANT_WINDOWS_DEPS (the tarball, a folder holding it, or an unpacked
# prefix), else ../shared/toolchains beside the source tree. Returns 1 when there is none.
win_find_bundle() {
  win_tarball="" win_prefix_given=""
  local where="${MERKANT_WINDOWS_DEPS:-$here/../shared/toolchains}"
  if [ -f "$where" ]; then
    win_tarball=$(cd "$(dirname "$where")" && pwd)/$(basename "$where")
  elif [ -f "$where/mingw64-toolchain.cmake" ]; then
    win_prefix_given=$(cd "$where" && pwd)
  elif [ -f "$where/$win_bundle_name.tar.xz" ]; then
    win_tarball=$(cd "$where" && pwd)/$win_bundle_name.tar.xz
  else
    win_missing_where="$where"
    return 1
  fi
}

win_no_bundle_line() {
  echo "No Windows bundle ($win_bundle_name.tar.xz) at $win_missing_where; set MERKANT_WINDOWS_DEPS to the tarball, its folder or an unpacked prefix."
}

# Installs what is missing of the given Debian packages (as root or through sudo).
win_install_packages() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Installing ${missing[*]} needs root." >&2; return 1; }
    sudo=sudo
  fi
  echo "Installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -o DPkg::Lock::Timeout=900 "${missing[@]}" ||
    { $sudo apt-get update && $sudo apt-get install -y -o DPkg::Lock::Timeout=900 "${missing[@]}"; }
}

# Unpacks the tarball into the build folder once per tarball (size and time as its stamp).
win_unpack_bundle() {
  if [ -n "$win_prefix_given" ]; then
    win_deps="$win_prefix_given"
    return 0
  fi
  local dest="$win_build/deps" stamp
  stamp=$(stat -c '%s %Y' "$win_tarball")
  win_deps="$dest/$win_bundle_name"
  if [ "$(cat "$dest/.stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$dest"
    mkdir -p "$dest"
    tar -xJf "$win_tarball" -C "$dest"
    echo "$stamp" >"$dest/.stamp"
  fi
  [ -f "$win_deps/mingw64-toolchain.cmake" ] ||
    { echo "The bundle $win_tarball holds no $win_bundle_name/mingw64-toolchain.cmake." >&2; return 1; }
}
