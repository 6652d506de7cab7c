#!/usr/bin/env bash
# Starts the game headless from a table of settings files and user folders and
# checks the exit status and what the user is told on standard error. Each
# run works in a folder that holds the demo's packages and loose files.
#   start_test.sh GAME WORK_FOLDER DEMO_FOLDER
set -u
game=$(realpath "$1")
work=$2
demo=$(realpath "$3")
# Under the sanitizers: the D-Bus library that SDL's X back end loads keeps
# blocks for the life of the process (the harness names it the same way).
display_leaks="suppressions=$(dirname "$(realpath "$0")")/../../harness/display_libraries.supp"
rm -rf "$work" && mkdir -p "$work"
failed=0

# name | settings lines (\n between; below [display], and a section [gamesettings]
# of their own replaces the one that switches the intro off) | data folder kind |
# status | text expected on standard error (\n between lines)
cases=(
  "full screen headless|fullscreen=1|ok|0|"
  "width read as -1|resolution_w=4294967295|ok|0|\"resolution_w\" x \"resolution_h\" = 4294967295 x 720 is outside 320..16384 x 240..16384; using 1280 x 720"
  "huge window|resolution_w=99999\nresolution_h=99999|ok|0|= 99999 x 99999 is outside"
  "missing adapter|adapter=7|ok|0|\"adapter\" = 7 names no adapter (1 found); using 0"
  "odd filtering|anisotropy=99\nmultisampling=5\nrefreshrate=0|ok|0|\"refreshrate\" = 0 is outside 1..1000; using 60"
  "data folder below a file|.|below-file|255|The folder for saved games and statistics cannot be created"
  "home that does not exist|.|no-home|255|cannot be created: $work/no-home/.local/share"
  "no display device|.|no-gl|255|The display device could not be created for 1280 x 720 in a window"
  "no game data|.|no-data|255|No game data was found in the working folder"
  "a folder in place of a package|.|package-folder|1|data_win32.pak: the package cannot be opened: a folder stands where the package belongs"
  "a display that is not there|.|absent-display|255|The display \":4711\" could not be opened"
  "a window larger than the screen|resolution_w=16000\nresolution_h=900|small-screen|0|= 16000 x 900 is larger than the screen (1280 x 1024); using 1280 x 720"
  "no interface package|.|no-interface|255|The interface file bin_win32/interface/universe.jff is missing"
  "damaged interface package|.|cut-interface|1|interface_win32.pak.crypt"
  "no configs package|.|no-configs|1|A game file could not be read:\nbin_win32/configs/weapons.txt"
  "a terrain quality of 1000|[gamesettings]\ndisable_intro=1\nterrain_quality=dword:000003e8|ok|0|game setting \"terrain_quality\" = 1000 is outside 0..1; using 1"
)

root_had_folder=0
[ -e /Kestrano ] && root_had_folder=1

for row in "${cases[@]}"; do
  IFS='|' read -r name lines kind status expected <<<"$row"
  dir="$work/${name// /-}"
  mkdir -p "$dir/config/Velbrook/Kestrano" "$dir/run"
  settings="$dir/config/Velbrook/Kestrano/settings.ini"
  printf '[display]\n%b\n' "$lines" >"$settings"
  [[ "$lines" == *"[gamesettings]"* ]] || printf '[gamesettings]\ndisable_intro=1\n' >>"$settings"
  # Without game data the working folder stays empty.
  [ "$kind" != no-data ] && for entry in "$demo"/*; do ln -s "$entry" "$dir/run/"; done
  interface_package="$dir/run/interface_win32.pak.crypt"
  unset_args=(-u DISPLAY -u WAYLAND_DISPLAY)
  env_args=(SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless KST_EXIT_AFTER_FRAMES=3
            XDG_CONFIG_HOME="$dir/config")
  wrap=()
  case "$kind" in
    ok) env_args+=(XDG_DATA_HOME="$dir/data") ;;
    no-interface) rm "$interface_package"; env_args+=(XDG_DATA_HOME="$dir/data") ;;
    no-configs) rm "$dir/run/configs_win32.pak.crypt"; env_args+=(XDG_DATA_HOME="$dir/data") ;;
    cut-interface) rm "$interface_package"
                   head -c "$(( $(stat -c %s "$demo/interface_win32.pak.crypt") / 2 ))" \
                     "$demo/interface_win32.pak.crypt" >"$interface_package"
                   env_args+=(XDG_DATA_HOME="$dir/data") ;;
    below-file) touch "$dir/file"; env_args+=(XDG_DATA_HOME="$dir/file/data") ;;
    no-home) unset_args+=(-u XDG_DATA_HOME); env_args+=(HOME="$work/no-home") ;;
    no-gl) env_args+=(XDG_DATA_HOME="$dir/data" __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json
                      LIBGL_DRIVERS_PATH=/nonexistent) ;;
    no-data) env_args+=(XDG_DATA_HOME="$dir/data") ;;
    package-folder) rm -f "$dir/run/data_win32.pak"; mkdir -p "$dir/run/data_win32.pak"
                    env_args+=(XDG_DATA_HOME="$dir/data") ;;
    absent-display) env_args+=(XDG_DATA_HOME="$dir/data" DISPLAY=:4711 LSAN_OPTIONS="$display_leaks") ;;
    small-screen)
      # A display server of its own, of a known size.
      command -v xvfb-run >/dev/null || { echo "FAIL $name: xvfb-run is missing"; failed=1; continue; }
      env_args+=(XDG_DATA_HOME="$dir/data" LSAN_OPTIONS="$display_leaks")
      wrap=(xvfb-run -a -s "-screen 0 1280x1024x24") ;;
  esac
  (cd "$dir/run" && env "${unset_args[@]}" "${env_args[@]}" timeout 120 "${wrap[@]}" "$game" >"$dir/out" 2>"$dir/err")
  got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL $name: exit status $got, expected $status"; cat "$dir/err"; failed=1; continue
  fi
  printed=$(cat "$dir/err")
  wanted=$(printf '%b' "$expected")
  if [[ "$printed" != *"$wanted"* ]]; then
    echo "FAIL $name: standard error lacks \"$expected\":"; cat "$dir/err"; failed=1; continue
  fi
  echo "ok   $name (status $got)"
done

if [ $root_had_folder = 0 ] && [ -e /Kestrano ]; then
  echo "FAIL a folder was made at the root of the file system"; failed=1
fi
[ -e "$work/no-home" ] && { echo "FAIL a missing home folder was created"; failed=1; }
exit $failed
