#!/usr/bin/env python3
"""Fetches the typefaces IBM Plex Sans and IBM Plex Mono from the npm registry
and unpacks the requested faces to TrueType in OUT_DIR.

Only the package archive is downloaded (HTTPS, standard library only): no
JavaScript toolchain is needed. The archive is checked against the integrity
hash the registry publishes for that version (and which a version keeps for
ever) before anything in it is read.

usage: fetch_fonts.py OUT_DIR FACE...      e.g. IBMPlexSans-Regular
Exit status 0 when every face was written, 1 otherwise (with the reason on
standard error).
"""
import base64
import hashlib
import io
import json
import os
import sys
import tarfile
import urllib.request

REGISTRY = "https://registry.npmjs.org/"

# (package, version, the integrity hash of that version's archive)
PACKAGES = [
    ("@ibm/plex-sans", "1.1.0",
     "sha512-WPgvO6Yfj2w5YbhyAr1tv95RUz4LRJlqN+CmYvBglabXteufP1D1E9BABMde+ZIKdRbFJDoKF5eQzfhpnbgZcQ=="),
    ("@ibm/plex-mono", "2.5.0",
     "sha512-STBJIPxPomOYPmBMO7z5TKPJUotAF9u3gAUumTqVgwgrAO+K4FRNh0MlhsoJjKhJKsMbBJR10/bk4inkj/wc1w=="),
]
WOFF_DIR = "package/fonts/complete/woff/"

METADATA_LIMIT = 1 << 20    # bytes of one version's metadata
ARCHIVE_LIMIT = 256 << 20   # bytes of one package archive
FACE_LIMIT = 16 << 20       # bytes of one unpacked face
TIMEOUT_S = 30


class FetchError(Exception):
    pass


def read_capped(url, limit):
    if not url.startswith(REGISTRY):
        raise FetchError("refusing to fetch %s: not on %s" % (url, REGISTRY))
    with urllib.request.urlopen(url, timeout=TIMEOUT_S) as answer:
        data = answer.read(limit + 1)
    if len(data) > limit:
        raise FetchError("%s is larger than %d bytes" % (url, limit))
    return data


def check_integrity(data, integrity):
    """True when `data` has the SHA-512 that the subresource-integrity text
    `integrity` ("sha512-<base64>") names."""
    algorithm, _, digest = integrity.partition("-")
    if algorithm != "sha512" or not digest:
        return False
    try:
        expected = base64.b64decode(digest, validate=True)
    except ValueError:
        return False
    return hashlib.sha512(data).digest() == expected


def archive_of(package, version, pinned):
    """The verified archive bytes of one package version."""
    meta = json.loads(read_capped(REGISTRY + package.replace("/", "%2f") + "/" + version, METADATA_LIMIT))
    dist = meta.get("dist") if isinstance(meta, dict) else None
    if not isinstance(dist, dict) or not isinstance(dist.get("integrity"), str) or \
            not isinstance(dist.get("tarball"), str):
        raise FetchError("%s@%s: the registry gave no archive address and integrity" % (package, version))
    if dist["integrity"] != pinned:
        raise FetchError("%s@%s: the registry names another archive than expected" % (package, version))
    data = read_capped(dist["tarball"], ARCHIVE_LIMIT)
    if not check_integrity(data, dist["integrity"]):
        raise FetchError("%s@%s: the archive does not match its integrity hash" % (package, version))
    return data


def faces_in(archive, wanted):
    """{face: WOFF bytes} for the wanted faces found in a verified archive.
    Only regular files at the expected place are read; nothing is written
    under a name taken from the archive."""
    found = {}
    with tarfile.open(fileobj=io.BytesIO(archive), mode="r:gz") as tar:
        for member in tar:
            if not member.name.startswith(WOFF_DIR) or not member.name.endswith(".woff"):
                continue
            face = member.name[len(WOFF_DIR):-len(".woff")]
            if face not in wanted or not member.isfile() or member.size > FACE_LIMIT:
                continue
            found[face] = tar.extractfile(member).read()
    return found


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from woff_to_sfnt import woff_to_sfnt

    out_dir, wanted = argv[1], set(argv[2:])
    woffs = {}
    try:
        for package, version, pinned in PACKAGES:
            woffs.update(faces_in(archive_of(package, version, pinned), wanted - set(woffs)))
    except (OSError, ValueError, tarfile.TarError, FetchError) as e:
        sys.stderr.write("fetch_fonts: %s\n" % e)
        return 1
    missing = sorted(wanted - set(woffs))
    if missing:
        sys.stderr.write("fetch_fonts: not in the packages: %s\n" % ", ".join(missing))
        return 1
    os.makedirs(out_dir, exist_ok=True)
    for face, data in sorted(woffs.items()):
        try:
            flavor, sfnt = woff_to_sfnt(data)
        except Exception as e:  # a malformed face (struct, zlib or length error): nothing of it is written
            sys.stderr.write("fetch_fonts: %s: %s\n" % (face, e))
            return 1
        name = face + (".otf" if flavor == 0x4F54544F else ".ttf")
        tmp = os.path.join(out_dir, name + ".part")
        with open(tmp, "wb") as f:
            f.write(sfnt)
        os.replace(tmp, os.path.join(out_dir, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
