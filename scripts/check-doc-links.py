#!/usr/bin/env python3
"""Checks the links of the project's Markdown documents: every relative
link `](path)` names a file or folder that exists, and every `#anchor`
names a heading of its page (as GitHub makes them). Run as:
python3 scripts/check-doc-links.py [SOURCE_DIR]; exit status 1 on a broken
link, naming it."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
pages = sorted([*root.glob("*.md"), *root.glob("docs/*.md")])


def headings(path):
    """The anchors GitHub gives the page's headings (code spans read as text)."""
    text = path.read_text(encoding="utf-8")
    lines = [l.replace("`", "") for l in text.splitlines() if re.match(r"#{1,6} ", l)]
    seen = {}
    for line in lines:
        slug = re.sub(r"[^\w\- ]", "", line.lstrip("#").strip().lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        yield slug if count == 0 else f"{slug}-{count}"


broken = []
for page in pages:
    text = page.read_text(encoding="utf-8")
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        file = (page.parent / path).resolve() if path else page
        if not file.exists():
            broken.append(f"{page.relative_to(root)}: {target}: no such file")
        elif anchor and file.suffix == ".md" and anchor not in set(headings(file)):
            broken.append(f"{page.relative_to(root)}: {target}: no such heading")
for line in broken:
    print(line, file=sys.stderr)
print(f"{len(pages)} pages, {len(broken)} broken links")
sys.exit(1 if broken else 0)
