#!/usr/bin/env bash
# Builds the Debian packages from the default configuration's build folder
# (scripts/check.sh builds it) and checks them as a user of each would:
#
# - exactly two packages, the runtime one (fileinfo-devhost) and the
#   development one (fileinfo-dev), and between them every file that
#   `cmake --install` puts in place, each in one package;
# - their control files: the runtime package's dependencies read from its
#   binaries, the development package's naming the runtime package at its
#   own version, Boost's and Qt's development packages, and a package for
#   every find_dependency() and find_package() of its CMake files and of
#   the example it ships;
# - the runtime package unpacked into a folder and then moved: the host
#   finds its plug-in there and prints the sample's six rows, its manual
#   page renders with man, and its bash completion completes an option;
# - both packages unpacked into one folder, which alone builds the example
#   plug-in out of tree, and whose host passes the example's scenarios;
# - lintian on both, failing on errors and warnings (the warnings that stay
#   are overridden in packaging/debian/, each with its reason).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
runtime_name=fileinfo-devhost
development_name=fileinfo-dev
fail() {
  echo "package: $*" >&2
  exit 1
}

[ -f "$build/CPackConfig.cmake" ] || fail "configure and build $build first"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

shopt -s nullglob
packages=("$build"/*.deb)
runtime=("$build/${runtime_name}"_*.deb)
development=("$build/${development_name}"_*.deb)
shopt -u nullglob
# A third package means an install() rule without the component of one of
# the two.
[ ${#packages[@]} -eq 2 ] && [ ${#runtime[@]} -eq 1 ] && [ ${#development[@]} -eq 1 ] ||
  fail "expected one $runtime_name and one $development_name package, got: ${packages[*]}"
runtime=${runtime[0]}
development=${development[0]}

for package in "$runtime" "$development"; do
  echo "== $(basename "$package")"
  dpkg-deb --info "$package"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every installed file in exactly one package: a file the packages left out
# would be missing on a machine that installs them.
cmake --install "$build" --prefix "$work/installed" >/dev/null
(cd "$work/installed" && find . ! -type d | sort) >"$work/installed.list"
for package in "$runtime" "$development"; do
  dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./usr/|./|'
done | sort >"$work/packaged.list"
if ! diff -u "$work/installed.list" "$work/packaged.list"; then
  fail "the packages do not hold what cmake --install installs, once each (- missing, + extra)"
fi

# The runtime package's dependencies come from its binaries.
dpkg-deb --field "$runtime" Depends | grep -q . || fail "$runtime_name lists no dependencies"

# depends_on <package file> <name pattern> [version]: whether the package's
# Depends has an entry for a package whose whole name matches the extended
# regular expression, at exactly that version when one is given. An entry
# of alternatives counts when every alternative matches.
depends_on() {
  local entry alternative name version ok
  local IFS=,
  for entry in $(dpkg-deb --field "$1" Depends); do
    ok=yes
    IFS='|'
    for alternative in $entry; do
      IFS=' ' read -r name version <<<"$alternative"
      if ! [[ $name =~ ^($2)$ ]] || { [ -n "${3:-}" ] && [ "$version" != "(= $3)" ]; }; then
        ok=no
      fi
    done
    IFS=,
    [ "$ok" = yes ] && return 0
  done
  return 1
}

# The Debian package that provides what a CMake package name (with
# ":component" when one is asked for) finds, as an extended regular
# expression; "-" for what the compiler brings and for this package itself.
declare -A provider=(
  [Boost]='libboost[0-9.]*-dev'
  [Boost:thread]='libboost-thread[0-9.]*-dev'
  [Qt6]=qt6-base-dev
  [Qt6:Core]=qt6-base-dev
  [Qt6:Gui]=qt6-base-dev
  [Qt6:Widgets]=qt6-base-dev
  [Qt6:LinguistTools]=qt6-tools-dev
  [Qt6:Multimedia]=qt6-multimedia-dev
  [Qt5]=qtbase5-dev
  [Qt5:Core]=qtbase5-dev
  [Qt5:Gui]=qtbase5-dev
  [Qt5:Widgets]=qtbase5-dev
  [Qt5:LinguistTools]=qttools5-dev
  [Qt5:Multimedia]=qtmultimedia5-dev
  [Threads]=-
  [Quarn]=-
)
dpkg-deb -x "$development" "$work/development"
# The CMake package's files, and the projects it ships (the example).
cmake_files=$(find "$work/development" -name '*.cmake' -o -name CMakeLists.txt | sort)
[ -n "$cmake_files" ] || fail "$development_name holds no CMake files"
qt_major=$(sed -n 's/^ *set(Quarn_QT_MAJOR \([0-9]*\))$/\1/p' $cmake_files)
[ -n "$qt_major" ] || fail "the CMake package does not say its Qt major version"

# The development package depends on the runtime package of its own build,
# on Boost's development package and on that of the Qt it was built with...
version=$(dpkg-deb --field "$development" Version)
depends_on "$development" "$runtime_name" "$version" ||
  fail "$development_name does not depend on $runtime_name (= $version)"
depends_on "$development" "${provider[Boost]}" ||
  fail "$development_name does not depend on Boost's development package"
depends_on "$development" "${provider[Qt$qt_major]}" ||
  fail "$development_name does not depend on ${provider[Qt$qt_major]}, of the Qt $qt_major it was built with"

# ...and on a package for each CMake package its CMake files find, and
# its example too.
found=0
for file in $cmake_files; do
  # The calls with their arguments, comments left out, one a line.
  calls=$(sed 's/#.*//' "$file" | tr '\n' ' ' |
    grep -oE '\bfind_(dependency|package) *\([^)]*\)' | sed 's/^[^(]*( *//; s/ *)$//') || true
  shown=${file#"$work/development/"}
  while read -r name arguments; do
    [ -n "$name" ] || continue
    found=$((found + 1))
    name=${name//'${Quarn_QT_MAJOR}'/$qt_major}
    [[ $name =~ ^[A-Za-z0-9_]+$ ]] ||
      fail "$shown: cannot tell which package find_dependency($name) needs"
    wanted=("$name")
    # The components follow COMPONENTS, up to the next keyword (REQUIRED,
    # CONFIG, OPTIONAL_COMPONENTS, ...); versions stand before them.
    in_components=no
    for word in $arguments; do
      if [[ $word =~ ^[A-Z_]+$ ]]; then
        [ "$word" = COMPONENTS ] && in_components=yes || in_components=no
      elif [ $in_components = yes ]; then
        wanted+=("$name:$word")
      fi
    done
    for what in "${wanted[@]}"; do
      [ -n "${provider[$what]:-}" ] ||
        fail "$shown finds $what, which no Debian package is known for: add it to the table in $0"
      if [ "${provider[$what]}" = - ]; then
        echo "package: $shown finds $what: no package needed"
        continue
      fi
      depends_on "$development" "${provider[$what]}" ||
        fail "$shown finds $what, but $development_name does not depend on ${provider[$what]}"
      echo "package: $shown finds $what: $development_name depends on ${provider[$what]}"
    done
  done <<<"$calls"
done
[ "$found" -gt 0 ] || fail "no find_dependency() or find_package() in the CMake files of $development_name"

# The runtime package's contents, unpacked anywhere and moved, run from
# there.
dpkg-deb -x "$runtime" "$work/unpacked"
mv "$work/unpacked" "$work/moved"
moved=$work/moved/usr
rows=$("$moved/bin/devhost" --print)
echo "$rows"
[ "$(printf '%s\n' "$rows" | grep -c ': ')" -eq 6 ] || fail "the moved host did not print six rows"

# The manual page renders, without a warning from the formatter.
manual=$moved/share/man/man1/devhost.1.gz
page=$(MANWIDTH=80 man --warnings -P cat -l "$manual" 2>"$work/man.err") || fail "man could not render $manual"
[ ! -s "$work/man.err" ] || fail "man warned on the manual page: $(cat "$work/man.err")"
grep -q '^NAME' <<<"$page" && grep -q 'devhost - ' <<<"$page" && grep -q '^EXIT STATUS' <<<"$page" ||
  fail "the manual page rendered without its name or exit status: $page"
echo "package: the manual page renders ($(wc -l <<<"$page") lines)"

# The bash completion, loaded as bash-completion loads it, registers a
# function for devhost that completes an option.
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  registration=$(complete -p devhost) || exit 1
  function=${registration#*-F }
  function=${function%% *}
  COMP_WORDS=(devhost --lib); COMP_CWORD=1; COMP_LINE="devhost --lib"; COMP_POINT=${#COMP_LINE}
  "$function" devhost --lib devhost
  printf "%s\n" "${COMPREPLY[@]}"' - "$moved/share/bash-completion/completions/devhost") ||
  fail "the bash completion registers nothing for devhost"
[ "$completions" = "--library" ] || fail "the bash completion completed --lib as: $completions"
echo "package: the bash completion completes --lib as --library"

# Both packages in one folder are all a plug-in's author needs: the example
# the development package ships builds against them alone and passes its
# scenarios in the host they hold.
both=$work/both
dpkg-deb -x "$runtime" "$both"
dpkg-deb -x "$development" "$both"
example=$both/usr/share/doc/$development_name/examples/playback-log
cmake -S "$example" -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$both/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
quarn_dir=$(sed -n 's/^Quarn_DIR:PATH=//p' "$work/example/CMakeCache.txt")
[ "$quarn_dir" = "$both/usr/lib/cmake/Quarn" ] || fail "the example found Quarn in $quarn_dir, not in the packages"
cmake --build "$work/example"
validated=$("$both/usr/bin/devhost" --library "$work/example/libPlaybackLogPlugin.so" \
  --validate "$example/scenarios") || fail "the example failed its scenarios: $validated"
echo "$validated"
grep -qx 'PASS playback-log' <<<"$validated" && grep -qx '1 passed, 0 failed' <<<"$validated" ||
  fail "the example's scenario did not pass"

# A new plug-in started from the template the development package ships, as
# its author would: configure, build and run its own test, which checks it
# with the packaged host, its built-in suite and its strict checks. Both it
# and the example export their entry point alone.
cp -r "$both/usr/share/quarn/template" "$work/template"
cmake -S "$work/template" -B "$work/template/build" -G Ninja -DCMAKE_PREFIX_PATH="$both/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
cmake --build "$work/template/build"
for project in "$work/template/build" "$work/example"; do
  ctest --test-dir "$project" --output-on-failure || fail "the test of $project failed"
  for module in "$project"/lib*.so; do
    exported=$(nm -D --defined-only "$module" | awk '{ print $3 }')
    [ "$exported" = "_getPlugin" ] || fail "$module exports: $exported"
  done
done
echo "package: the template and the example build, pass their own tests and export _getPlugin alone"

# The warnings that stay are overridden in the package, each with its
# reason. (With --show-overrides lintian would count them as failures.)
echo "package: the overrides of lintian's warnings in $runtime_name:"
dpkg-deb --fsys-tarfile "$runtime" | tar -xO "./usr/share/lintian/overrides/$runtime_name"
lintian --fail-on error,warning "$runtime" "$development"
echo "package: both packages pass"
