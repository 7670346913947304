#!/usr/bin/env python3
"""Finds temporaries that g++ 12 destroys twice in coroutines.

g++ 12 destroys a lambda or a braced aggregate temporary that has a non-trivial destructor twice
when it lives in a full-expression that contains a co_await (an argument of the awaited call, or
anything beside it in the same statement): a use-after-free that clang does not have. How the
callee takes the argument does not matter (by value, by reference, coroutine or not), so no
signature can prevent it; this check finds such temporaries with clang's AST instead.
Fix: name the object and move it in (`auto is = [p] {...}; co_await f(std::move(is));`).

Usage: korutin_denetimi.py BUILD_FOLDER [JOBS=4]   (needs BUILD_FOLDER/compile_commands.json)
First checks itself on scripts/korutin/ornek.cc, where every hazardous line is marked
"// iki kez"; then every source file of the build that contains co_await. Exit 1 on a finding.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

KOK = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARAC = "clang-query-16"

# A lambda or aggregate temporary that needs destroying (clang binds those, and only those), in a
# full-expression of the same function or lambda body that has a co_await of that body.
ESLESME = (
    "cxxBindTemporaryExpr(has(expr(anyOf(lambdaExpr(), initListExpr()))),"
    " forCallable(decl().bind(\"f\")),"
    " hasAncestor(exprWithCleanups(forCallable(equalsBoundNode(\"f\")),"
    " hasDescendant(coawaitExpr(forCallable(equalsBoundNode(\"f\")))))))"
)

# clang 16 with libstdc++ 12: C++23 is "c++2b", <expected> needs the concepts level g++ reports,
# and Debian's asio enables coroutines for clang only with libc++ unless told.
CLANG_EKLERI = ["-std=c++2b", "-D__cpp_concepts=202002L", "-Wno-macro-redefined", "-Wno-unknown-warning-option",
                "-DASIO_HAS_CO_AWAIT=1", "-DASIO_HAS_STD_COROUTINE=1"]

BULGU = re.compile(r'^(.*?):(\d+):(\d+): note: "root" binds here')


def bayraklar(girdi):
    args = girdi["arguments"] if "arguments" in girdi else shlex.split(girdi["command"])
    tut, i = [], 1
    while i < len(args):
        a = args[i]
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a.startswith(("-I", "-D", "-isystem")):
            tut.append(a)
            if a in ("-I", "-D", "-isystem") and i + 1 < len(args):
                tut.append(args[i + 1])
                i += 1
        i += 1
    return tut + CLANG_EKLERI


def sorgula(dosya, bayrak):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("set output diag\nm " + ESLESME + "\n")
        sorgu = f.name
    try:
        r = subprocess.run([ARAC, "-f", sorgu, dosya, "--"] + bayrak, capture_output=True, text=True)
    finally:
        os.unlink(sorgu)
    bulgular = set()
    for satir in r.stdout.splitlines() + r.stderr.splitlines():
        m = BULGU.match(satir)
        if m:
            bulgular.add((os.path.realpath(m.group(1)), int(m.group(2)), int(m.group(3))))
    hatalar = [s for s in r.stderr.splitlines() if ": error:" in s]
    return bulgular, hatalar


def oz_denetim(bayrak):
    ornek = os.path.join(KOK, "scripts", "korutin", "ornek.cc")
    beklenen = {i + 1 for i, s in enumerate(open(ornek, encoding="utf-8")) if "// iki kez" in s}
    bulgular, hatalar = sorgula(ornek, bayrak)
    bulunan = {satir for (yol, satir, _) in bulgular if yol == os.path.realpath(ornek)}
    if hatalar or bulunan != beklenen:
        print("korutin denetimi kendi örneğinde yanıldı:", file=sys.stderr)
        print("  beklenen satırlar:", sorted(beklenen), file=sys.stderr)
        print("  bulunan satırlar: ", sorted(bulunan), file=sys.stderr)
        for h in hatalar[:10]:
            print("  " + h, file=sys.stderr)
        return False
    return True


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    girdiler = json.load(open(os.path.join(sys.argv[1], "compile_commands.json")))
    if not girdiler:
        print("derleme komutları boş", file=sys.stderr)
        return 2
    if not oz_denetim(bayraklar(girdiler[0])):
        return 1
    isler = {}
    for g in girdiler:
        dosya = os.path.realpath(os.path.join(g.get("directory", ""), g["file"]))
        if dosya.startswith(KOK) and "co_await" in open(dosya, encoding="utf-8", errors="replace").read():
            isler[dosya] = bayraklar(g)
    bulgular, hatalar = set(), []
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(sys.argv[2]) if len(sys.argv) == 3 else 4) as havuz:
        for b, h in havuz.map(lambda d: sorgula(d, isler[d]), sorted(isler)):
            bulgular |= b
            hatalar += h
    for h in hatalar:
        print(h, file=sys.stderr)
    for yol, satir, sutun in sorted(bulgular):
        print(f"{os.path.relpath(yol, KOK)}:{satir}:{sutun}: co_await içeren bir ifadede lambda ya da küme "
              "ilklendirmeli geçici nesne: g++ 12 onu iki kez yok eder; adlandırıp taşıyın", file=sys.stderr)
    if hatalar:
        print(f"korutin denetimi: {len(hatalar)} derleme hatası, denetim eksik kaldı", file=sys.stderr)
        return 1
    print(f"korutin denetimi: {len(isler)} dosya, {len(bulgular)} bulgu")
    return 1 if bulgular else 0


if __name__ == "__main__":
    sys.exit(main())
