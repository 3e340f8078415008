#!/usr/bin/env python3
"""Writes two folder trees of 20,000 files in 200 folders, tree_a and tree_b,
into the given folder; 1% of the right side's files differ in content. With
--half-other-length, half of those also differ in length (the others keep
theirs, so only reading their bytes tells them apart)."""
import os
import random
import sys

work = sys.argv[1]
other_length = "--half-other-length" in sys.argv[2:]
random.seed(11)
for side in ("a", "b"):
    for d in range(200):
        os.makedirs(f"{work}/tree_{side}/d{d:03d}")
changed = random.sample(range(20000), 200)
longer = set(changed[::2]) if other_length else set()
changed = set(changed)
for i in range(20000):
    text = f"file {i}\n" + "payload line\n" * (i % 40)
    d = i // 100
    with open(f"{work}/tree_a/d{d:03d}/f{i:05d}.txt", "w") as f:
        f.write(text)
    if i in longer:
        text += "one more line\n"
    elif i in changed:
        text = text.replace("file", "FILE")
    with open(f"{work}/tree_b/d{d:03d}/f{i:05d}.txt", "w") as f:
        f.write(text)
