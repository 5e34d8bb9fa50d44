# Sourced with the Windows build folder as its argument: the environment that runs that build's
# programs under Wine with no display, in a Wine prefix of the build's own (BUILD/wine), with the
# Qt and MinGW run-time DLLs on the program's PATH.
_build=$1
export WINEPREFIX="$_build/wine"
export WINEDEBUG=-all
# No Mono or Gecko: a fresh prefix would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Wine hands QT_* variables to a Windows program only when they are spelled WINEQT_*, so the
# host's Qt settings never reach it by accident.
export WINEQT_QPA_PLATFORM=${WINEQT_QPA_PLATFORM:-offscreen}
export WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
export WINEQT_FORCE_STDERR_LOGGING=1
_qtbin="Z:${_build//\//\\}\\qt6-strip\\bin"
export WINEPATH="$_qtbin;Z:\\usr\\lib\\gcc\\x86_64-w64-mingw32\\12-posix;Z:\\usr\\x86_64-w64-mingw32\\lib"
unset _build _qtbin
