#!/usr/bin/env python3
"""The font fetch without the network: an archive is used only when it
matches the integrity hash the registry publishes (and the one expected for
that version), and only regular files at the expected place are read."""
import base64
import hashlib
import io
import json
import os
import sys
import tarfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import fetch_fonts  # noqa: E402


def integrity_of(data):
    return "sha512-" + base64.b64encode(hashlib.sha512(data).digest()).decode()


def archive(members):
    """A .tgz of (name, bytes or ("symlink", target))."""
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as tar:
        for name, body in members:
            info = tarfile.TarInfo(name)
            if isinstance(body, tuple):
                info.type, info.linkname = tarfile.SYMTYPE, body[1]
                tar.addfile(info)
            else:
                info.size = len(body)
                tar.addfile(info, io.BytesIO(body))
    return buf.getvalue()


class IntegrityTest(unittest.TestCase):
    def test_cases(self):
        data = b"package bytes"
        good = integrity_of(data)
        cases = [
            ("matching", data, good, True),
            ("one byte changed", b"package bytez", good, False),
            ("another algorithm", data, "sha256-" + good[7:], False),
            ("no digest", data, "sha512-", False),
            ("not base64", data, "sha512-%%%", False),
            ("empty", data, "", False),
        ]
        for name, body, integrity, expected in cases:
            with self.subTest(name):
                self.assertEqual(fetch_fonts.check_integrity(body, integrity), expected)


class ArchiveTest(unittest.TestCase):
    TARBALL = fetch_fonts.REGISTRY + "pkg/-/pkg-1.0.0.tgz"

    def serve(self, answers):
        """Replaces the download with a table of address -> bytes."""
        original = fetch_fonts.read_capped
        self.addCleanup(setattr, fetch_fonts, "read_capped", original)

        def fake(url, limit):
            if not url.startswith(fetch_fonts.REGISTRY):
                raise fetch_fonts.FetchError("refused " + url)
            return answers[url]
        fetch_fonts.read_capped = fake

    def test_only_the_published_archive_is_accepted(self):
        data = archive([("package/fonts/complete/woff/A.woff", b"wOFF")])
        meta_url = fetch_fonts.REGISTRY + "@x%2fpkg/1.0.0"
        cases = [
            # name, metadata, archive served, pinned hash, accepted
            ("as published", {"dist": {"integrity": integrity_of(data), "tarball": self.TARBALL}}, data,
             integrity_of(data), True),
            ("archive changed on the way", {"dist": {"integrity": integrity_of(data), "tarball": self.TARBALL}},
             data[:-1] + b"!", integrity_of(data), False),
            ("registry names another archive", {"dist": {"integrity": integrity_of(b"other"),
                                                         "tarball": self.TARBALL}}, b"other",
             integrity_of(data), False),
            ("archive elsewhere", {"dist": {"integrity": integrity_of(data),
                                            "tarball": "http://example.invalid/pkg.tgz"}}, data,
             integrity_of(data), False),
            ("no dist", {"name": "pkg"}, data, integrity_of(data), False),
        ]
        for name, meta, served, pinned, accepted in cases:
            with self.subTest(name):
                self.serve({meta_url: json.dumps(meta).encode(), self.TARBALL: served})
                if accepted:
                    self.assertEqual(fetch_fonts.archive_of("@x/pkg", "1.0.0", pinned), data)
                else:
                    with self.assertRaises(fetch_fonts.FetchError):
                        fetch_fonts.archive_of("@x/pkg", "1.0.0", pinned)

    def test_only_regular_files_in_place_are_read(self):
        woff = fetch_fonts.WOFF_DIR
        data = archive([
            (woff + "Sans-Regular.woff", b"regular"),
            (woff + "Sans-Bold.woff", ("symlink", "/etc/passwd")),
            ("package/elsewhere/Sans-Medium.woff", b"medium"),
            (woff + "Unwanted.woff", b"unwanted"),
            (woff + "../../../../Sans-Light.woff", b"light"),
        ])
        found = fetch_fonts.faces_in(data, {"Sans-Regular", "Sans-Bold", "Sans-Medium", "Sans-Light"})
        self.assertEqual(found, {"Sans-Regular": b"regular"})


if __name__ == "__main__":
    unittest.main()
