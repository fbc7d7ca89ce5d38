# Debian packages the game and its tests need, and a quick idempotent installer for them.
# Sourced by play.sh and test.sh.

# Building the game: the compiler and CMake, the header-only libraries the engine uses, and libcrypto
# (key derivation and randomness for the save's cipher).
STARWAKE_BUILD_PACKAGES="cmake g++ make pkg-config nlohmann-json3-dev libglm-dev libssl-dev"
# What the game links and loads: SDL2 with its mixer, ImGui, stb, OpenGL and Mesa's driver, the fonts.
STARWAKE_GAME_PACKAGES="libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev fonts-play fonts-dejavu-core libgl-dev libgl1-mesa-dri"
# Only for the tests and the developer tools: GoogleTest, an independent Rijndael (libmcrypt) to check the
# save's cipher against, a real time server (chronyd) for the network-time
# tests, the virtual X server and xdotool for the screen tests, EGL for the offscreen renderer RenderScene.
STARWAKE_TEST_PACKAGES="libgtest-dev libmcrypt-dev chrony xvfb xauth xdotool libegl-dev"

# ensure_packages PKG...: installs whatever is missing; does nothing (quickly) when all are there.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}" >&2
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "These Debian packages are missing and this user cannot install them: ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq >&2
    $sudo apt-get install -y -qq "${missing[@]}" >&2
}
