#!/usr/bin/python3
"""The automatic roads' speed through the Python package on a 24 MPix array:
luminance mode against the combined stretch, and equalize against OpenCV's
Lab + createCLAHE + back, on one thread and on every core (median of 7).

    PYTHONPATH=build/python/site /usr/bin/python3 bench/tone_python_speed.py
"""
import time, statistics, numpy as np, zuzuviz, cv2
rng = np.random.default_rng(1)
h, w = 4000, 6000
y, x = np.mgrid[0:h, 0:w].astype(np.float32)
base = np.dstack([60 + 120 * (x / w) * (y / h), 50 + 110 * (1 - x / w) * (y / h), 70 + 90 * (1 - y / h)])
a = np.clip(base + rng.normal(0, 6, (h, w, 3)), 0, 255).astype(np.uint8)
def t(f, n=7):
    f(); r = []
    for _ in range(n):
        s = time.perf_counter(); f(); r.append(time.perf_counter() - s)
    return statistics.median(r) * 1000
cv2.setNumThreads(1)
def ocv():
    lab = cv2.cvtColor(a, cv2.COLOR_RGB2LAB); lab[..., 0] = cv2.createCLAHE(2.0, (8, 8)).apply(lab[..., 0]); cv2.cvtColor(lab, cv2.COLOR_LAB2RGB)
for name, f in [("combined, 1 thread", lambda: zuzuviz.enhance(a, level=5)),
                ("luminance, 1 thread", lambda: zuzuviz.enhance(a, level=5, mode="luminance")),
                ("combined, every core", lambda: zuzuviz.enhance(a, level=5, threads=0)),
                ("luminance, every core", lambda: zuzuviz.enhance(a, level=5, mode="luminance", threads=0)),
                ("equalize 8x8 clip 2, 1 thread", lambda: zuzuviz.equalize(a)),
                ("equalize, every core", lambda: zuzuviz.equalize(a, threads=0)),
                ("OpenCV cvtColor Lab + createCLAHE(2, 8x8) on L + back, 1 thread", ocv)]:
    print(f"{name:70s} {t(f):8.1f} ms")
