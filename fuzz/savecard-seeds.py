#!/usr/bin/env python3
"""Writes the sealed seeds of the save card fuzz target into
fuzz/corpus/SaveCard/ (or the folder given), laid out as the game lays out
its card: three regions of 3004 bytes (3000 of data rounded up), each with
the seal at 2992 ("CRC1", then the CRC-32 of the region's bytes before its
checksum byte, the seal's 8 left out, little-endian) and the checksum byte
last (0xFF XOR every byte before it); "ZEM" and a zero byte end the card.

  sealed             three sealed saves: every seal checked and matched
  sealed-two-bits    slot 2 with two flipped bits in the same bit of two
                     bytes: its checksum byte still matches, its seal not
  sealed-near-tags   slot 1's tag one bit from "CRC1" and slot 2's four
                     (damaged seals), slot 3's five (no seal: checked by
                     its checksum byte alone); checksums all match
  sealed-cut         the sealed card cut inside slot 3: the rescue keeps
                     the two whole sealed slots

  fuzz/savecard-seeds.py [folder]
"""
import os
import sys
import zlib

REGION = 3004
SEAL = 2992
SLOTS = 3
CARD = REGION * SLOTS + 4


def checksum(region):
    s = 0xFF
    for b in region[:-1]:
        s ^= b
    return s


def seal(region, tag=b"CRC1"):
    crc = zlib.crc32(bytes(region[:SEAL]) + bytes(region[SEAL + 8:REGION - 1])) & 0xFFFFFFFF
    region[SEAL:SEAL + 4] = tag
    region[SEAL + 4:SEAL + 8] = crc.to_bytes(4, "little")


def close(region):
    region[REGION - 1] = checksum(region)


def slot(n):
    # A save's bytes: a version word, then bytes derived from it; the seal's
    # place left zero for the seal.
    region = bytearray(REGION)
    region[0:4] = n.to_bytes(4, "little")
    for i in range(4, SEAL):
        region[i] = (n * 31 + i * 7 + 1) & 0xFF
    return region


def card(regions):
    out = bytearray()
    for r in regions:
        out += r
    return bytes(out + b"ZEM\0")


def sealed_slots():
    regions = [slot(n + 1) for n in range(SLOTS)]
    for r in regions:
        seal(r)
        close(r)
    return regions


def flip_tag(bits):
    tag = bytearray(b"CRC1")
    for k in range(bits):
        tag[k % 4] ^= 1 << (k // 4 + 1)
    return bytes(tag)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "corpus", "SaveCard")
    os.makedirs(folder, exist_ok=True)
    seeds = {}
    seeds["sealed"] = card(sealed_slots())

    regions = sealed_slots()
    regions[1][100] ^= 0x10
    regions[1][200] ^= 0x10
    seeds["sealed-two-bits"] = card(regions)

    regions = [slot(n + 1) for n in range(SLOTS)]
    for r, bits in zip(regions, (1, 4, 5)):
        seal(r, flip_tag(bits))
        close(r)
    seeds["sealed-near-tags"] = card(regions)

    seeds["sealed-cut"] = seeds["sealed"][:2 * REGION + 1000]

    for name, data in seeds.items():
        assert len(data) == CARD or name == "sealed-cut"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
