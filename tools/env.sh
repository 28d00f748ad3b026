# Sourced by the test and benchmark scripts: SDL's dummy audio driver, no Mesa shader cache, and the
# per-user folders (SDL's preferences folder among them) in a temporary folder removed at exit.
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
vigil_tmp=$(mktemp -d)
trap 'rm -rf "$vigil_tmp"' EXIT
# A script sourcing this ends through the EXIT trap above also when interrupted.
case $- in *i*) ;; *) trap 'exit 130' INT HUP TERM ;; esac
export XDG_DATA_HOME=$vigil_tmp/data XDG_CONFIG_HOME=$vigil_tmp/config XDG_CACHE_HOME=$vigil_tmp/cache
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
