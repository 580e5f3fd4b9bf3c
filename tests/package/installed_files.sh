# The files an installation holds, below its prefix, for an application id $1.
# Sourced by the install and package checks.
installed_files() {
  local id=$1
  printf '%s\n' \
    bin/orbelin \
    bin/orbelin-tokens \
    bin/orbelin-check \
    bin/orbelin-lsp \
    share/orbelin/rplkeys.tok \
    share/orbelin/asmkeys.tok \
    "share/applications/$id.desktop" \
    "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/48x48/apps/$id.png" \
    "share/icons/hicolor/128x128/apps/$id.png" \
    "share/icons/hicolor/256x256/apps/$id.png" \
    "share/mime/packages/$id.xml" \
    share/man/man1/orbelin.1.gz \
    share/man/man1/orbelin-tokens.1.gz \
    share/man/man1/orbelin-check.1.gz \
    share/man/man1/orbelin-lsp.1.gz \
    share/doc/orbelin/copyright \
    share/doc/orbelin/changelog.gz \
    share/lintian/overrides/orbelin
}
