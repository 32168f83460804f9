#!/usr/bin/env bash
# Fails when code uses what only one of the two Qt versions the program builds with has, or what
# makes the two builds write different files: Qt 5's text codecs, QRegExp, QStringRef and the like
# (gone in Qt 6), Qt's own INI format for catalogue and account files (Qt 5 and Qt 6 write it
# differently: use IniFiles::format()), and tests of the Qt version outside src/app/qtcompat.h.
set -euo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO"

status=0
check() {
    local what="$1" pattern="$2"
    shift 2
    local found
    found="$(git grep -n -E "$pattern" -- src tools tests bench "$@" || true)"
    if [ -n "$found" ]; then
        echo "$what:" >&2
        echo "$found" | sed 's/^/    /' >&2
        status=1
    fi
}

check "Qt 5 only (use app/textencodings.h, QRegularExpression, QString, QRandomGenerator)" \
    '\b(QTextCodec|QTextEncoder|QTextDecoder|QRegExp|QStringRef|QLinkedList|QDesktopWidget|QMatrix|qrand|qsrand|qSort|qVariantFromValue|qVariantValue)\b|\b(midRef|leftRef|rightRef|splitRef|setCodec|setIniCodec)\(|QVariant::(Invalid|String|StringList|Int|Double|Bool|ByteArray|List)\b|AA_EnableHighDpiScaling|AA_UseHighDpiPixmaps|QString::(SkipEmptyParts|KeepEmptyParts)' \
    ':!src/app/qtcompat.h'
check "Qt's own INI format (use IniFiles::format())" 'QSettings::IniFormat *\)' \
    ':!tests/app/tst_inifiles.cpp' ':!tests/app/tst_startup.cpp'
check "The Qt version tested outside src/app/qtcompat.h" '\bQT_VERSION(_CHECK)?\b' ':!src/app/qtcompat.h'
exit $status
