#!/usr/bin/env python3
"""Writes the lesson sources of the catalog lessons.

Reads the catalog data (one node a line: index, kind, caption, image, selected image) and writes
ttkoj<index>.lesson for every catalog lesson into the output directory, except the lessons that
have a hand-written source (--skip). Every lesson has a title page, an explanation, worked
examples, exercises, their answers and a summary; the numbers are drawn from a generator seeded
with the lesson number, so the output is the same on every run. A file is only rewritten when its
text changes, so the build recompiles only the lessons that changed.

Every equation shown is computed here with exact fractions; tests/lessons recomputes them from
the written sources.
"""
import argparse
import math
import os
import random
import sys
from fractions import Fraction as F

GRADE_NAMES = {3: "三年级", 4: "四年级", 5: "五年级", 6: "六年级"}
THEMES = {3: "blue", 4: "green", 5: "orange", 6: "purple"}
NUMERALS = "零一二三四五六七八九"
PI = F(314, 100)

# Lessons with a large photograph page: they make the library's few big movies.
PHOTO_LESSONS = {"观察物体": ["photo-blocks.jpg", "photo-street.jpg"],
                 "欣赏设计": ["photo-tiles.jpg", "photo-garden.jpg"],
                 "营养午餐": ["photo-garden.jpg", "photo-tiles.jpg"],
                 "自行车里的数学": ["photo-street.jpg", "photo-blocks.jpg"]}


# ---------------------------------------------------------------- numbers as shown

def dec(x):
    """A terminating fraction as a decimal, without trailing zeros."""
    x = F(x)
    sign = "-" if x < 0 else ""
    x = abs(x)
    whole, rest = divmod(x.numerator, x.denominator)
    if rest == 0:
        return sign + str(whole)
    digits = ""
    den = x.denominator
    while rest and len(digits) < 12:
        rest *= 10
        digits += str(rest // den)
        rest %= den
    if rest:
        raise ValueError("not a terminating decimal: %s" % x)
    return sign + str(whole) + "." + digits


def frac(x):
    x = F(x)
    return str(x.numerator) if x.denominator == 1 else "%d/%d" % (x.numerator, x.denominator)


def chinese(n):
    """1..99 as a Chinese numeral."""
    if n < 10:
        return NUMERALS[n]
    tens, ones = divmod(n, 10)
    return ("" if tens == 1 else NUMERALS[tens]) + "十" + (NUMERALS[ones] if ones else "")


class Content:
    """What a lesson teaches: an explanation, worked examples, exercises with answers, a summary."""

    def __init__(self):
        self.explain = []    # source lines of the explanation page
        self.examples = []   # (title, [source lines]) per worked example
        self.exercises = []  # (question, answer)
        self.summary = []    # one point a line
        self.extra = []      # further pages: (caption, [source lines])


# ---------------------------------------------------------------- figures

def vertical(a, op, b, result, width=260):
    """A column calculation drawn as a figure: right-aligned rows and a rule above the result."""
    right = width - 30
    lines = ["@figure %d 150 align=center" % width,
             "label %d 0 align=right size=28 %s" % (right, a),
             "label 30 38 size=28 %s" % op,
             "label %d 38 align=right size=28 %s" % (right, b),
             "line 20 80 %d 80 line=#333333,2" % (width - 10),
             "@anim fade=8 delay=4",
             "label %d 88 align=right size=28 color=red %s" % (right, result),
             "@end"]
    return lines


def bars(values, labels, unit, width=560, height=220):
    """A bar chart with a value above every bar."""
    top = max(values)
    n = len(values)
    slot = (width - 60) / n
    lines = ["@figure %d %d align=center" % (width, height),
             "line 40 %d %d %d line=#555555,2" % (height - 30, width - 10, height - 30),
             "line 40 10 40 %d line=#555555,2" % (height - 30)]
    for i, (v, name) in enumerate(zip(values, labels)):
        h = (height - 70) * v / top
        x = 40 + slot * i + slot * 0.2
        w = slot * 0.6
        colour = ["#4F8FDA", "#F0A030", "#5DB55D", "#D9534F", "#8E6CC7", "#3FB0B0"][i % 6]
        lines.append("@anim move=0,%d,8 delay=%d" % (int(h), i * 2))
        lines.append("rect %.1f %.1f %.1f %.1f fill=linear(%s,#ffffff,270)" % (x, height - 30 - h, w, h, colour))
        lines.append("label %.1f %.1f align=center size=16 %s" % (x + w / 2, height - 30 - h - 24, v))
        lines.append("label %.1f %d align=center size=16 %s" % (x + w / 2, height - 26, name))
    lines.append("label %d 0 size=16 color=gray 单位：%s" % (width - 120, unit))
    lines.append("@end")
    return lines


def fraction_figure(parts, shaded, shape="rect"):
    lines = ["@figure 420 110 align=center"]
    if shape == "circle":
        lines = ["@figure 200 200 align=center", "circle 100 100 90 fill=white line=#555555,2"]
        for k in range(parts):
            a0 = 2 * math.pi * k / parts - math.pi / 2
            a1 = 2 * math.pi * (k + 1) / parts - math.pi / 2
            pts = ["100,100"]
            for s in range(9):
                a = a0 + (a1 - a0) * s / 8
                pts.append("%.1f,%.1f" % (100 + 90 * math.cos(a), 100 + 90 * math.sin(a)))
            fill = "#F5A33C" if k < shaded else "#FFFFFF"
            lines.append("polygon %s fill=%s line=#555555,1.5" % (" ".join(pts), fill))
        lines.append("@end")
        return lines
    w = 400 / parts
    for k in range(parts):
        fill = "linear(#F5A33C,#FFD27A)" if k < shaded else "#FFFFFF"
        lines.append("rect %.1f 10 %.1f 80 fill=%s line=#555555,2" % (10 + k * w, w, fill))
    lines.append("@end")
    return lines


def grid_figure(points, size=8, cell=30):
    lines = ["@figure %d %d align=center" % (cell * size + 60, cell * size + 40)]
    for i in range(size + 1):
        lines.append("line %d %d %d %d line=#B8C8DC,1" % (30 + i * cell, 10, 30 + i * cell, 10 + size * cell))
        lines.append("line 30 %d %d %d line=#B8C8DC,1" % (10 + i * cell, 30 + size * cell, 10 + i * cell))
        lines.append("label %d %d align=center size=14 %d" % (30 + i * cell, 14 + size * cell, i))
        if i:
            lines.append("label 12 %d align=center size=14 %d" % (size * cell - i * cell, i))
    for (x, y, name) in points:
        lines.append("@anim fade=6")
        lines.append("circle %d %d 7 fill=red" % (30 + x * cell, 10 + size * cell - y * cell))
        lines.append("label %d %d size=16 color=red %s(%d,%d)" % (38 + x * cell, 10 + size * cell - y * cell - 26,
                                                                  name, x, y))
    lines.append("@end")
    return lines


def compass_figure():
    return ["@figure 260 230 align=center",
            "circle 130 115 95 fill=radial(#FFFFFF,#DCEBFA) line=#7FA6D6,2",
            "arrow 130 115 130 30 line=red,3", "arrow 130 115 215 115 line=#333333,3",
            "arrow 130 115 130 200 line=#333333,3", "arrow 130 115 45 115 line=#333333,3",
            "label 130 2 align=center size=20 color=red 北", "label 236 102 align=center size=20 东",
            "label 130 204 align=center size=20 南", "label 24 102 align=center size=20 西",
            "@end"]


def shapes_figure(kinds):
    lines = ["@figure 640 150 align=center"]
    x = 10
    for k in kinds:
        if k == "rect":
            lines.append("rect %d 20 140 100 fill=linear(#8EC5FF,#E3F1FF) line=#2C68B0,2" % x)
        elif k == "square":
            lines.append("rect %d 15 110 110 fill=linear(#FFD27A,#FFF1CF) line=#C07A10,2" % x)
        elif k == "triangle":
            lines.append("polygon %d,125 %d,125 %d,15 fill=linear(#A8E0A0,#E8F8E4) line=#3C8D3F,2" % (x, x + 130, x + 50))
        elif k == "parallelogram":
            lines.append("polygon %d,120 %d,120 %d,25 %d,25 fill=linear(#F3B0C8,#FDE6EF) line=#B83260,2"
                         % (x, x + 110, x + 140, x + 30))
        elif k == "trapezoid":
            lines.append("polygon %d,120 %d,120 %d,25 %d,25 fill=linear(#C8B8F0,#F0EBFC) line=#6E47A8,2"
                         % (x, x + 140, x + 100, x + 35))
        elif k == "circle":
            lines.append("circle %d 70 60 fill=radial(#FFFFFF,#F5A33C) line=#C06010,2" % (x + 60))
        x += 160
    lines.append("@end")
    return lines


def cuboid_figure(a, b, c, label=True):
    s = 6  # pixels per unit
    w, h, d = a * s * 2, c * s * 2, b * s
    x0, y0 = 40, 20 + d
    lines = ["@figure 420 %d align=center" % (y0 + h + 40),
             "polygon %d,%d %d,%d %d,%d %d,%d fill=#CFE3FA line=#2C68B0,2" % (x0, y0, x0 + w, y0, x0 + w + d, y0 - d, x0 + d, y0 - d),
             "polygon %d,%d %d,%d %d,%d %d,%d fill=#A9CBF2 line=#2C68B0,2" % (x0 + w, y0, x0 + w + d, y0 - d, x0 + w + d, y0 - d + h, x0 + w, y0 + h),
             "rect %d %d %d %d fill=linear(#E6F1FD,#BCD7F5) line=#2C68B0,2" % (x0, y0, w, h)]
    if label:
        lines += ["label %d %d align=center size=18 长 %s 厘米" % (x0 + w / 2, y0 + h + 6, a),
                  "label %d %d size=18 高 %s 厘米" % (x0 + w + d + 8, y0 - d + h / 2, c),
                  "label %d %d size=18 宽 %s 厘米" % (x0 + w + d / 2 + 8, y0 - d - 4, b)]
    lines.append("@end")
    return lines


def numberline_figure(lo, hi, marks=(), jumps=(), labels=None):
    line = "numberline 10 60 660 %s %s" % (lo, hi)
    if marks:
        line += " mark=" + ",".join(str(m) for m in marks)
    if jumps:
        line += " jump=" + ",".join("%s>%s" % j for j in jumps)
    if labels:
        line += " labels=" + ",".join(labels)
    return ["@figure 680 100 align=center", line, "@end"]


# ---------------------------------------------------------------- lesson families

def fam_time(r, topic, grade, c):
    if "年" in topic or "日历" in topic:
        y = r.choice([2019, 2020, 2023, 2024, 2025, 2028])
        c.explain += ["# 一、认识年、月、日",
                      "一年有 12 个月。1、3、5、7、8、10、12 月是**大月**，每月 31 天；4、6、9、11 月是**小月**，每月 30 天。",
                      "2 月平年有 28 天，闰年有 29 天。公历年份是 4 的倍数的一般是闰年，整百年份要是 400 的倍数才是闰年。",
                      "- 平年全年 365 天，闰年全年 366 天。",
                      "| 大月 | 小月 | 2 月 |", "| 31 天 | 30 天 | 28 或 29 天 |"]
        c.examples.append(("例 1 %d 年是平年还是闰年？" % y,
                           ["%d ÷ 4 = %s" % (y, dec(F(y, 4)) if y % 4 == 0 else "%d……%d" % (y // 4, y % 4)),
                            "所以 %d 年是**%s**，全年有 %d 天。" % (y, "闰年" if y % 4 == 0 else "平年", 366 if y % 4 == 0 else 365)]))
        c.examples.append(("例 2 第一季度有多少天（平年）？", ["31 + 28 + 31 = 90（天）"]))
        for _ in range(3):
            m = r.randint(2, 9)
            c.exercises.append(("%d 个星期是多少天？" % m, "%d × 7 = %d（天）" % (m, m * 7)))
        c.exercises.append(("平年全年有多少个星期还多几天？", "365 ÷ 7 = 52……1"))
        c.exercises.append(("闰年的上半年有多少天？", "31 + 29 + 31 + 30 + 31 + 30 = 182（天）"))
        c.summary += ["大月 31 天，小月 30 天，2 月平年 28 天、闰年 29 天。", "判断闰年：年份除以 4 没有余数（整百年份除以 400）。"]
        return
    if "24时" in topic:
        c.explain += ["# 一、认识 24 时计时法",
                      "一日有 24 小时。从 0 时到 24 时，时针正好走两圈。",
                      "下午的时刻用 24 时计时法表示时，要加上 12：下午 3 时就是 15 时。",
                      "- 普通计时法要写上午、下午、晚上等词。", "- 24 时计时法不写这些词。"]
        for h in r.sample(range(1, 11), 2):
            c.examples.append(("例 下午 %d 时用 24 时计时法怎样表示？" % h, ["%d + 12 = %d，是 **%d 时**。" % (h, h + 12, h + 12)]))
        for h in r.sample(range(13, 24), 5):
            c.exercises.append(("%d 时是下午（晚上）几时？" % h, "%d - 12 = %d，是下午（晚上）%d 时。" % (h, h - 12, h - 12)))
        c.summary += ["24 时计时法：下午和晚上的时刻加 12。", "0 时和 24 时都是夜里 12 时。"]
        return
    if "经过时间" in topic or "时间的简单计算" in topic:
        c.explain += ["# 一、怎样求经过的时间",
                      "经过时间 = 结束时刻 - 开始时刻。",
                      "先算经过了几小时，再算经过了几分；不够减时，从小时里借 1 小时，也就是 60 分。",
                      "@figure 300 180 align=center", "circle 90 90 80 fill=radial(#FFFFFF,#E3EEF9) line=#2C68B0,3",
                      "line 90 90 90 30 line=#333333,4", "@anim fade=6", "line 90 90 140 110 line=red,3",
                      "label 200 70 size=20 开始 8:00", "label 200 100 size=20 color=red 结束 10:20", "@end"]
        for _ in range(2):
            h1, m1 = r.randint(7, 11), r.choice([0, 10, 20, 30])
            dh, dm = r.randint(1, 3), r.choice([15, 25, 40, 50])
            total = dh * 60 + dm
            c.examples.append(("例 从 %d时%02d分 到 经过 %d 小时 %d 分" % (h1, m1, dh, dm),
                               ["%d × 60 + %d = %d（分）" % (dh, dm, total)]))
        for _ in range(5):
            dh, dm = r.randint(1, 5), r.choice([5, 10, 20, 35, 45])
            c.exercises.append(("%d 小时 %d 分是多少分？" % (dh, dm), "%d × 60 + %d = %d（分）" % (dh, dm, dh * 60 + dm)))
        c.summary += ["经过时间 = 结束时刻 - 开始时刻。", "1 时 = 60 分，1 分 = 60 秒。"]
        return
    # clock reading and seconds
    c.explain += ["# 一、认识钟面",
                  "钟面上有 12 个大格，每个大格分成 5 个小格，一共 60 个小格。",
                  "分针走 1 小格是 1 分，走一圈是 60 分，也就是 1 时。" if "秒" not in topic else
                  "秒针走 1 小格是 1 秒，走一圈是 60 秒，也就是 1 分。",
                  "@figure 220 200 align=center", "circle 110 100 90 fill=radial(#FFFFFF,#FFF0D0) line=#C07A10,4",
                  "line 110 100 110 35 line=#333333,4", "@anim fade=8", "line 110 100 165 100 line=red,5",
                  "label 110 14 align=center size=16 12", "label 190 90 align=center size=16 3",
                  "label 110 168 align=center size=16 6", "label 30 90 align=center size=16 9", "@end"]
    unit, name = (60, "秒") if "秒" in topic else (60, "分")
    for m in r.sample(range(2, 9), 2):
        c.examples.append(("例 %d %s是多少%s？" % (m, "分" if name == "秒" else "时", name),
                           ["%d × 60 = %d（%s）" % (m, m * 60, name)]))
    for m in r.sample(range(2, 12), 5):
        c.exercises.append(("%d 个大格是多少小格？" % m, "%d × 5 = %d（小格）" % (m, m * 5)))
    c.summary += ["钟面上有 12 个大格、60 个小格。", "1 时 = 60 分，1 分 = 60 秒。"]


def addsub_numbers(r, topic):
    if "两位数" in topic:
        return lambda: (r.randint(11, 59), r.randint(11, 39))
    if "几百几十" in topic:
        return lambda: (r.randint(11, 59) * 10, r.randint(11, 39) * 10)
    if "万以内" in topic or "验算" in topic:
        return lambda: (r.randint(1200, 6000), r.randint(300, 3900))
    return lambda: (r.randint(100, 899), r.randint(100, 899))


def fam_addsub(r, topic, grade, c):
    sub = "减" in topic and "加" not in topic
    pick = addsub_numbers(r, topic)
    word = "减法" if sub else "加法"
    c.explain += ["# 一、想一想怎样算",
                  "计算%s时，**相同数位要对齐**，从个位算起。" % word,
                  "个位相加满十要向十位进一。" if not sub else "哪一位不够减，就从前一位退一当十再减。",
                  "口算两位数时，可以先算整十数，再算一位数。" if "口算" in topic else
                  "算完后可以用%s来验算。" % ("加法" if sub else "减法")]
    a, b = pick()
    if sub:
        a, b = max(a, b) + b, b
        c.examples.append(("例 1 %d - %d" % (a, b), ["%d - %d = %d" % (a, b, a - b), "验算：%d + %d = %d" % (a - b, b, a)]))
        c.examples.append(("竖式", vertical(a, "-", b, a - b)))
    else:
        c.examples.append(("例 1 %d + %d" % (a, b), ["%d + %d = %d" % (a, b, a + b), "验算：%d - %d = %d" % (a + b, b, a)]))
        c.examples.append(("竖式", vertical(a, "+", b, a + b)))
    for _ in range(6):
        a, b = pick()
        if sub or ("减" in topic and r.random() < 0.5):
            a = max(a, b) + b
            c.exercises.append(("%d - %d = ____" % (a, b), "%d - %d = %d" % (a, b, a - b)))
        else:
            c.exercises.append(("%d + %d = ____" % (a, b), "%d + %d = %d" % (a, b, a + b)))
    c.summary += ["相同数位对齐，从个位算起。", "加法满十进一，减法退一当十。", "用加减法互相验算，检查得数对不对。"]


def fam_mul(r, topic, grade, c):
    if "一位数" in topic or "笔算乘法" in topic or "因数中间" in topic:
        pick = lambda: (r.randint(102, 908) if "0" in topic else r.randint(12, 398), r.randint(2, 9))
    elif "整十" in topic:
        pick = lambda: (r.randint(12, 49), r.randint(2, 9) * 10)
    elif "三位数" in topic:
        pick = lambda: (r.randint(120, 480), r.randint(12, 45))
    else:
        pick = lambda: (r.randint(12, 49), r.randint(12, 39))
    c.explain += ["# 一、乘法的算理",
                  "求几个相同加数的和，用乘法计算比较简便。",
                  "用两位数乘时，先用个位上的数去乘，再用十位上的数去乘，最后把两次乘得的积**加起来**。",
                  "积的末尾对齐相应的数位；因数末尾有 0 时，可以先不看 0，最后在积的末尾添上 0。"]
    a, b = pick()
    if b >= 10:
        t, o = b - b % 10, b % 10
        steps = ["%d × %d = %d × %d + %d × %d = %d + %d = %d" % (a, b, a, t, a, o, a * t, a * o, a * b)] if o else \
                ["%d × %d = %d" % (a, b, a * b)]
    else:
        steps = ["%d × %d = %d" % (a, b, a * b)]
    c.examples.append(("例 1 %d × %d" % (a, b), steps))
    c.examples.append(("竖式", vertical(a, "×", b, a * b)))
    for _ in range(6):
        a, b = pick()
        c.exercises.append(("%d × %d = ____" % (a, b), "%d × %d = %d" % (a, b, a * b)))
    if "解决问题" in topic or "两步" in topic:
        p, n, k = r.randint(12, 36), r.randint(3, 8), r.randint(2, 6)
        c.exercises[-1] = ("每盒 %d 支笔，每箱 %d 盒，%d 箱有多少支？" % (p, n, k), "%d × %d × %d = %d（支）" % (p, n, k, p * n * k))
    c.summary += ["相同数位对齐，分步乘，再相加。", "因数末尾有 0，先乘 0 前面的数，再添 0。"]


def fam_div(r, topic, grade, c):
    if "整十" in topic or "试商" in topic or "商的变化" in topic:
        pick = lambda: (r.randint(120, 900), r.choice([20, 30, 40, 21, 32, 43, 18, 29]))
    elif "口算" in topic:
        pick = lambda: (lambda b: (b * r.randint(2, 9) * 10, b))(r.randint(2, 9))
    else:
        pick = lambda: (r.randint(120, 980), r.randint(2, 9))
    c.explain += ["# 一、除法的算理",
                  "把一个数平均分成几份，求每份是多少，用除法计算。",
                  "笔算除法从被除数的高位除起；除到哪一位，商就写在那一位上面。",
                  "每次除后余下的数必须**比除数小**。",
                  "验算：商 × 除数 + 余数 = 被除数。"]
    for _ in range(2):
        a, b = pick()
        q, m = divmod(a, b)
        text = "%d ÷ %d = %d" % (a, b, q) if m == 0 else "%d ÷ %d = %d……%d" % (a, b, q, m)
        check = "%d × %d = %d" % (q, b, a) if m == 0 else "%d × %d + %d = %d" % (q, b, m, a)
        c.examples.append(("例 %d ÷ %d" % (a, b), [text, "验算：" + check]))
    for _ in range(6):
        a, b = pick()
        q, m = divmod(a, b)
        c.exercises.append(("%d ÷ %d = ____" % (a, b), "%d ÷ %d = %d" % (a, b, q) if m == 0 else "%d ÷ %d = %d……%d" % (a, b, q, m)))
    c.summary += ["从高位除起，除到哪一位商就写在哪一位上。", "余数要比除数小。", "商 × 除数 + 余数 = 被除数。"]


def fam_estimate(r, topic, grade, c):
    c.explain += ["# 一、怎样估算",
                  "估算时，先把数看成和它接近的**整十、整百**数，再计算。",
                  "估算的结果是一个近似数，用 ≈ 表示。",
                  "- 买东西、出行前，常常先估一估。"]
    for _ in range(2):
        a, b = r.randint(2, 9) * 100 + r.choice([-3, -2, 1, 2, 4]), r.randint(3, 9)
        ra = round(a, -2)
        if "除" in topic:
            ra = b * r.randint(30, 90)
            a = ra + r.choice([-2, -1, 1, 2])
            c.examples.append(("例 估算 %d ÷ %d" % (a, b), ["%d ≈ %d，%d ÷ %d = %d" % (a, ra, ra, b, ra // b)]))
        else:
            c.examples.append(("例 估算 %d × %d" % (a, b), ["%d ≈ %d，%d × %d = %d" % (a, ra, ra, b, ra * b)]))
    for _ in range(5):
        a, b = r.randint(2, 9) * 100 + r.choice([-3, 1, 2]), r.randint(3, 9)
        ra = round(a, -2)
        c.exercises.append(("估算 %d × %d" % (a, b), "%d ≈ %d，%d × %d = %d" % (a, ra, ra, b, ra * b)))
    c.summary += ["把数看成接近的整十、整百数再算。", "估算结果用 ≈ 表示。"]


def decimal_pair(r, places=1, lo=1, hi=99):
    s = 10 ** places
    return F(r.randint(lo * s // 10 + 1, hi * s // 10 * 10), s)


def fam_decimal(r, topic, grade, c):
    if "乘" in topic or "积" in topic:
        c.explain += ["# 一、小数乘法",
                      "先按**整数乘法**算出积，再看因数中一共有几位小数，就从积的右边起数出几位，点上小数点。",
                      "积的末尾有 0 的，要先点小数点，再把末尾的 0 去掉。"]
        for _ in range(2):
            a, b = F(r.randint(12, 99), 10), F(r.randint(2, 9)) if "整数" in topic else F(r.randint(11, 49), 10)
            ia, ib = int(a * 10), int(b * (10 if b.denominator > 1 else 1))
            c.examples.append(("例 %s × %s" % (dec(a), dec(b)), ["%d × %d = %d" % (ia, ib, ia * ib), "%s × %s = %s" % (dec(a), dec(b), dec(a * b))]))
        for _ in range(6):
            a = F(r.randint(12, 99), 10 if r.random() < 0.6 else 100)
            if a.denominator == 1:
                a += F(1, 10)
            b = F(r.randint(2, 9)) if "整数" in topic else F(r.randint(11, 39), 10)
            c.exercises.append(("%s × %s = ____" % (dec(a), dec(b)), "%s × %s = %s" % (dec(a), dec(b), dec(a * b))))
        c.summary += ["按整数乘法算，再数因数中的小数位数点小数点。"]
        if "近似" in topic:
            a, b = F(236, 100), F(15, 10)
            c.examples[1] = ("例 保留一位小数", ["%s × %s = %s ≈ 3.5" % (dec(a), dec(b), dec(a * b))])
            c.summary.append("求积的近似数用四舍五入法。")
        return
    if "除" in topic or "商" in topic or "循环" in topic:
        c.explain += ["# 一、小数除法",
                      "除数是整数时，按整数除法去除，商的小数点要和被除数的小数点**对齐**。",
                      "除数是小数时，先把除数变成整数：被除数和除数同时扩大相同的倍数，商不变。",
                      "有余数时，在余数后面添 0 继续除。"]
        for _ in range(2):
            b = r.randint(2, 9) if "整数" in topic else F(r.randint(2, 9), 10)
            q = F(r.randint(11, 99), 10)
            a = q * b
            if "整数" in topic:
                c.examples.append(("例 %s ÷ %s" % (dec(a), dec(b)), ["%s ÷ %s = %s" % (dec(a), dec(b), dec(q)), "验算：%s × %s = %s" % (dec(q), dec(b), dec(a))]))
            else:
                c.examples.append(("例 %s ÷ %s" % (dec(a), dec(b)), ["%s ÷ %s = %s ÷ %s = %s" % (dec(a), dec(b), dec(a * 10), dec(b * 10), dec(q))]))
        for _ in range(6):
            b = r.randint(2, 9) if "整数" in topic else F(r.choice([2, 4, 5, 8, 12, 25]), 10)
            q = F(r.randint(11, 99), 10 if r.random() < 0.7 else 100)
            a = q * b
            c.exercises.append(("%s ÷ %s = ____" % (dec(a), dec(b)), "%s ÷ %s = %s" % (dec(a), dec(b), dec(q))))
        c.summary += ["商的小数点和被除数的小数点对齐。", "除数是小数，先转化成除数是整数的除法。"]
        if "循环" in topic:
            c.explain.append("10 ÷ 3 的商是 3.333…，小数部分的 3 **依次不断地重复出现**，这样的小数叫循环小数。")
        return
    if "加减" in topic or "加法" in topic:
        c.explain += ["# 一、小数加减法",
                      "计算小数加减法，先把**小数点对齐**，也就是相同数位对齐，再按整数加减法计算。",
                      "得数的小数点要和横线上的小数点对齐；得数末尾有 0 的一般要去掉。"]
        for _ in range(2):
            a, b = F(r.randint(101, 999), 100), F(r.randint(11, 99), 10)
            c.examples.append(("例 %s + %s" % (dec(a), dec(b)), ["%s + %s = %s" % (dec(a), dec(b), dec(a + b))]))
        for _ in range(6):
            a, b = F(r.randint(101, 999), 100), F(r.randint(11, 99), 10)
            if r.random() < 0.5:
                a, b = max(a, b), min(a, b)
                c.exercises.append(("%s - %s = ____" % (dec(a), dec(b)), "%s - %s = %s" % (dec(a), dec(b), dec(a - b))))
            else:
                c.exercises.append(("%s + %s = ____" % (dec(a), dec(b)), "%s + %s = %s" % (dec(a), dec(b), dec(a + b))))
        c.summary += ["小数点对齐，按整数加减法计算。", "得数末尾的 0 一般去掉。"]
        return
    if "移动" in topic:
        c.explain += ["# 一、小数点的移动",
                      "小数点向右移动一位、两位、三位……，原来的数就扩大到原数的 10 倍、100 倍、1000 倍……",
                      "小数点向左移动一位、两位、三位……，原来的数就缩小到原数的 1/10、1/100、1/1000……"]
        for _ in range(2):
            a = F(r.randint(101, 999), 100)
            c.examples.append(("例 %s" % dec(a), ["%s × 10 = %s" % (dec(a), dec(a * 10)), "%s ÷ 100 = %s" % (dec(a), dec(a / 100))]))
        for _ in range(6):
            a = F(r.randint(11, 999), 10)
            k = r.choice([10, 100, 1000])
            if r.random() < 0.5:
                c.exercises.append(("%s × %d = ____" % (dec(a), k), "%s × %d = %s" % (dec(a), k, dec(a * k))))
            else:
                c.exercises.append(("%s ÷ %d = ____" % (dec(a), k), "%s ÷ %d = %s" % (dec(a), k, dec(a / k))))
        c.summary += ["右移扩大，左移缩小；移一位是 10 倍。"]
        return
    if "单位" in topic:
        c.explain += ["# 一、小数与单位换算",
                      "把高级单位的数改写成低级单位的数，乘进率；把低级单位的数改写成高级单位的数，除以进率。",
                      "- 1 千米 = 1000 米", "- 1 米 = 100 厘米", "- 1 千克 = 1000 克"]
        for _ in range(2):
            a = F(r.randint(11, 99), 10)
            c.examples.append(("例 %s 千米是多少米？" % dec(a), ["%s × 1000 = %s（米）" % (dec(a), dec(a * 1000))]))
        for _ in range(6):
            a = r.randint(120, 980)
            c.exercises.append(("%d 厘米是多少米？" % a, "%d ÷ 100 = %s（米）" % (a, dec(F(a, 100)))))
        c.summary += ["高级单位化低级单位乘进率，低级单位化高级单位除以进率。"]
        return
    # meaning, reading, properties, comparison, approximation
    c.explain += ["# 一、小数的意义",
                  "分母是 10、100、1000……的分数，可以写成小数：3/10 写成 0.3，读作零点三。",
                  "小数的末尾添上 0 或去掉 0，小数的大小**不变**，这是小数的性质。",
                  "比较小数的大小：先比整数部分，整数部分相同再比十分位、百分位……"]
    c.explain += ["@figure 680 100 align=center", "numberline 10 60 660 0 10 mark=3 labels=0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1",
                  "@end"]
    for _ in range(2):
        n = r.randint(11, 99)
        c.examples.append(("例 %d/100 写成小数" % n, ["%d/100 = %s" % (n, dec(F(n, 100)))]))
    for _ in range(6):
        n = r.randint(1, 999)
        den = r.choice([10, 100, 1000])
        c.exercises.append(("%d/%d 写成小数是 ____" % (n, den), "%d/%d = %s" % (n, den, dec(F(n, den)))))
    c.summary += ["分母是 10、100、1000……的分数可以写成小数。", "小数末尾添 0 或去 0，大小不变。"]


def fam_fraction(r, topic, grade, c):
    def rnd(maxden=9):
        d = r.randint(2, maxden)
        return F(r.randint(1, d - 1), d)
    if "倒数" in topic:
        c.explain += ["# 一、倒数的认识", "乘积是 1 的两个数互为**倒数**。",
                      "求一个分数的倒数，把分子和分母调换位置。", "1 的倒数是 1，0 没有倒数。"]
        for _ in range(2):
            a = rnd()
            c.examples.append(("例 %s 的倒数" % frac(a), ["%s 的倒数是 %s" % (frac(a), frac(1 / a)), "%s × %s = 1" % (frac(a), frac(1 / a))]))
        for _ in range(6):
            a = rnd(12)
            c.exercises.append(("%s 的倒数是 ____" % frac(a), "%s 的倒数是 %s，%s × %s = 1" % (frac(a), frac(1 / a), frac(a), frac(1 / a))))
        c.summary += ["乘积是 1 的两个数互为倒数。", "0 没有倒数。"]
        return
    if "公因数" in topic or "公倍数" in topic or "约分" in topic or "通分" in topic or "基本性质" in topic:
        a, b = r.choice([(12, 18), (16, 24), (8, 12), (15, 25), (18, 27), (20, 30)])
        g, l = math.gcd(a, b), a * b // math.gcd(a, b)
        c.explain += ["# 一、分数的基本性质",
                      "分数的分子和分母同时乘或者除以相同的数（0 除外），分数的大小不变。",
                      "**约分**：用分子和分母的最大公因数去除。**通分**：用分母的最小公倍数作公分母。",
                      "%d 和 %d 的最大公因数是 %d，最小公倍数是 %d。" % (a, b, g, l)]
        c.examples.append(("例 1 约分 %d/%d" % (a, b), ["%d/%d = %s" % (a, b, frac(F(a, b))), "%d ÷ %d = %d，%d ÷ %d = %d" % (a, g, a // g, b, g, b // g)]))
        c.examples.append(("例 2 通分 1/%d 和 1/%d" % (a, b), ["1/%d = %d/%d，1/%d = %d/%d" % (a, l // a, l, b, l // b, l), "%d × %d = %d" % (a, l // a, l)]))
        for _ in range(6):
            d = r.randint(2, 9)
            n = r.randint(1, d - 1)
            k = r.randint(2, 6)
            c.exercises.append(("约分 %d/%d" % (n * k, d * k), "%d/%d = %s" % (n * k, d * k, frac(F(n, d)))))
        c.summary += ["分子分母同乘或同除以相同的数（0 除外），分数大小不变。", "约分用最大公因数，通分用最小公倍数。"]
        return
    if "小数" in topic:
        c.explain += ["# 一、分数和小数的互化", "小数化分数：一位小数写成分母是 10 的分数，再约分。",
                      "分数化小数：用分子除以分母。"]
        for a in [F(3, 4), F(2, 5)]:
            c.examples.append(("例 %s 化成小数" % frac(a), ["%d ÷ %d = %s" % (a.numerator, a.denominator, dec(a))]))
        for _ in range(6):
            d = r.choice([2, 4, 5, 8, 10, 20, 25])
            n = r.randint(1, d - 1)
            c.exercises.append(("%d/%d 化成小数" % (n, d), "%d/%d = %s" % (n, d, dec(F(n, d)))))
        c.summary += ["分数化小数用分子除以分母。"]
        return
    if "除" in topic and "与除法" not in topic:
        c.explain += ["# 一、分数除法", "甲数除以乙数（0 除外），等于甲数乘乙数的**倒数**。",
                      "被除数 ÷ 除数 = 商，也可以用分数表示：3 ÷ 4 = 3/4。"]
        for _ in range(2):
            a, b = rnd(), rnd()
            c.examples.append(("例 %s ÷ %s" % (frac(a), frac(b)), ["%s ÷ %s = %s × %s = %s" % (frac(a), frac(b), frac(a), frac(1 / b), frac(a / b))]))
        for _ in range(6):
            a = rnd(10)
            b = rnd(10) if r.random() < 0.6 else F(r.randint(2, 6))
            c.exercises.append(("%s ÷ %s = ____" % (frac(a), frac(b)), "%s ÷ %s = %s" % (frac(a), frac(b), frac(a / b))))
        if "解决问题" in topic:
            t, p = r.choice([(120, F(3, 4)), (60, F(2, 3)), (80, F(4, 5))])
            c.exercises[-1] = ("一个数的 %s 是 %s，这个数是多少？" % (frac(p), dec(t * p)), "%s ÷ %s = %s" % (dec(t * p), frac(p), dec(t)))
        c.summary += ["除以一个数等于乘这个数的倒数。"]
        return
    if "乘" in topic:
        c.explain += ["# 一、分数乘法", "分数乘整数：用分子和整数相乘的积作分子，分母不变。",
                      "分数乘分数：分子相乘的积作分子，分母相乘的积作分母；能约分的先约分。"]
        for _ in range(2):
            a, b = rnd(), (F(r.randint(2, 9)) if "整数" in topic else rnd())
            c.examples.append(("例 %s × %s" % (frac(a), frac(b)), ["%s × %s = %s" % (frac(a), frac(b), frac(a * b))]))
        for _ in range(6):
            a, b = rnd(10), (F(r.randint(2, 9)) if "整数" in topic else rnd(10))
            c.exercises.append(("%s × %s = ____" % (frac(a), frac(b)), "%s × %s = %s" % (frac(a), frac(b), frac(a * b))))
        if "解决问题" in topic:
            t, p = r.choice([(120, F(3, 4)), (60, F(2, 3)), (80, F(4, 5))])
            c.exercises[-1] = ("一本书 %d 页，已经看了 %s，看了多少页？" % (t, frac(p)), "%d × %s = %s（页）" % (t, frac(p), dec(t * p)))
        if "运算律" in topic:
            a, b, x = F(1, 4), F(1, 6), F(12)
            c.examples[1] = ("例 简便计算", ["(%s + %s) × %s = %s × %s + %s × %s = %s" % (frac(a), frac(b), frac(x), frac(a), frac(x), frac(b), frac(x), frac((a + b) * x))])
        c.summary += ["分子乘分子，分母乘分母，能约分的先约分。"]
        return
    if "加" in topic or "减" in topic or "计算" in topic or "混合" in topic or "四则" in topic:
        same = "同分母" in topic or "简单" in topic
        c.explain += ["# 一、分数加减法",
                      "同分母分数相加减，分母不变，只把分子相加减。" if same else
                      "异分母分数相加减，先**通分**，化成同分母分数，再计算。",
                      "计算的结果能约分的要约分。"]
        for _ in range(2):
            d = r.randint(5, 12)
            if same:
                a, b = F(r.randint(1, d // 2), d), F(r.randint(1, d // 2), d)
                c.examples.append(("例 %s + %s" % (frac(a), frac(b)), ["%d/%d + %d/%d = %s" % (a.numerator * (d // a.denominator), d, b.numerator * (d // b.denominator), d, frac(a + b))]))
            else:
                a, b = F(1, r.randint(2, 4)), F(1, r.randint(5, 7))
                l = a.denominator * b.denominator // math.gcd(a.denominator, b.denominator)
                c.examples.append(("例 %s + %s" % (frac(a), frac(b)), ["%s + %s = %d/%d + %d/%d = %s" % (frac(a), frac(b), l // a.denominator, l, l // b.denominator, l, frac(a + b))]))
        for _ in range(6):
            if same:
                d = r.randint(5, 12)
                a, b = F(r.randint(1, d - 1), d), F(r.randint(1, d - 1), d)
            else:
                a, b = rnd(6), rnd(8)
            if r.random() < 0.5 and a != b:
                a, b = max(a, b), min(a, b)
                c.exercises.append(("%s - %s = ____" % (frac(a), frac(b)), "%s - %s = %s" % (frac(a), frac(b), frac(a - b))))
            else:
                c.exercises.append(("%s + %s = ____" % (frac(a), frac(b)), "%s + %s = %s" % (frac(a), frac(b), frac(a + b))))
        c.summary += ["同分母分数加减：分母不变，分子相加减。", "异分母分数加减：先通分再计算。"]
        return
    # meaning of fractions, proper and improper, fraction and division, simple use
    d = r.randint(3, 8)
    k = r.randint(1, d - 1)
    c.explain += ["# 一、分数的意义",
                  "把一个物体或一个整体**平均分**成若干份，表示这样的一份或几份的数，叫做分数。",
                  "把一个长方形平均分成 %d 份，涂色的 %d 份是它的 %d/%d。" % (d, k, k, d)]
    c.explain += fraction_figure(d, k)
    c.examples.append(("例 1 分数与除法", ["3 ÷ 4 = 3/4", "被除数相当于分子，除数相当于分母。"]))
    c.examples.append(("例 2 假分数化成带分数", ["7/4 = 1 + 3/4", "分子比分母大或相等的分数是假分数。"]))
    for _ in range(6):
        d = r.randint(3, 10)
        n = r.randint(1, d - 1)
        m = r.randint(2, 5) * d
        c.exercises.append(("%d 的 %d/%d 是多少？" % (m, n, d), "%d ÷ %d × %d = %d" % (m, d, n, m // d * n)))
    c.summary += ["平均分是分数的前提。", "分数的分子表示取的份数，分母表示平均分的份数。"]


def fam_perimeter(r, topic, grade, c):
    if "圆" in topic:
        c.explain += ["# 一、圆的周长", "圆的周长总是直径的 3 倍多一些，这个倍数叫**圆周率**，用 π 表示，计算时取 3.14。",
                      "圆的周长 = π × 直径 = 2 × π × 半径。", "@figure 240 200 align=center",
                      "circle 120 100 90 fill=radial(#FFFFFF,#CFE3FA) line=#2C68B0,3", "@anim fade=8",
                      "line 30 100 210 100 line=red,3", "label 120 70 align=center size=18 color=red 直径 d", "@end"]
        for d in r.sample(range(2, 21), 2):
            c.examples.append(("例 直径 %d 厘米" % d, ["3.14 × %d = %s（厘米）" % (d, dec(PI * d))]))
        for _ in range(6):
            rr = r.randint(1, 15)
            c.exercises.append(("半径 %d 米的圆，周长是多少？" % rr, "2 × 3.14 × %d = %s（米）" % (rr, dec(2 * PI * rr))))
        c.summary += ["圆的周长 = π × d = 2 × π × r。", "π 取 3.14。"]
        return
    c.explain += ["# 一、长方形和正方形的周长", "封闭图形一周的长度，是它的**周长**。",
                  "长方形的周长 = (长 + 宽) × 2；正方形的周长 = 边长 × 4。"]
    c.explain += shapes_figure(["rect", "square"])
    a, b = r.randint(6, 20), r.randint(3, 9)
    c.examples.append(("例 1 长 %d 厘米、宽 %d 厘米的长方形" % (a, b), ["(%d + %d) × 2 = %d（厘米）" % (a, b, (a + b) * 2)]))
    s = r.randint(4, 15)
    c.examples.append(("例 2 边长 %d 分米的正方形" % s, ["%d × 4 = %d（分米）" % (s, s * 4)]))
    for _ in range(6):
        if r.random() < 0.5:
            a, b = r.randint(6, 30), r.randint(2, 9)
            c.exercises.append(("长 %d 米、宽 %d 米的长方形，周长是多少？" % (a, b), "(%d + %d) × 2 = %d（米）" % (a, b, (a + b) * 2)))
        else:
            s = r.randint(3, 25)
            c.exercises.append(("边长 %d 厘米的正方形，周长是多少？" % s, "%d × 4 = %d（厘米）" % (s, s * 4)))
    c.summary += ["周长是封闭图形一周的长度。", "长方形周长 = (长 + 宽) × 2，正方形周长 = 边长 × 4。"]


def fam_area(r, topic, grade, c):
    kind = "rect"
    for key, k in [("平行四边形", "parallelogram"), ("三角形", "triangle"), ("梯形", "trapezoid"), ("圆", "circle"),
                   ("组合", "combo"), ("不规则", "irregular")]:
        if key in topic:
            kind = k
            break
    formulas = {"rect": "长方形的面积 = 长 × 宽，正方形的面积 = 边长 × 边长。",
                "parallelogram": "平行四边形可以剪拼成长方形，所以平行四边形的面积 = 底 × 高。",
                "triangle": "两个完全一样的三角形能拼成一个平行四边形，所以三角形的面积 = 底 × 高 ÷ 2。",
                "trapezoid": "两个完全一样的梯形能拼成一个平行四边形，梯形的面积 = (上底 + 下底) × 高 ÷ 2。",
                "circle": "把圆等分后拼成近似的长方形，圆的面积 = π × 半径 × 半径。",
                "combo": "组合图形可以分成几个学过的简单图形，分别求面积再相加（或相减）。",
                "irregular": "估计不规则图形的面积：满格的算 1 格，不满格的都按半格计算。"}
    c.explain += ["# 一、面积的计算", "物体的表面或封闭图形的大小，叫做它们的**面积**。", formulas[kind]]
    c.explain += shapes_figure({"rect": ["rect", "square"], "parallelogram": ["parallelogram", "rect"],
                                "triangle": ["triangle", "parallelogram"], "trapezoid": ["trapezoid", "parallelogram"],
                                "circle": ["circle", "rect"], "combo": ["rect", "triangle", "trapezoid"],
                                "irregular": ["circle", "triangle"]}[kind])

    def problem():
        if kind in ("rect", "combo", "irregular"):
            a, b = r.randint(4, 25), r.randint(3, 12)
            return "长 %d 厘米、宽 %d 厘米的长方形" % (a, b), "%d × %d = %d（平方厘米）" % (a, b, a * b)
        if kind == "parallelogram":
            a, h = r.randint(4, 25), r.randint(3, 12)
            return "底 %d 米、高 %d 米的平行四边形" % (a, h), "%d × %d = %d（平方米）" % (a, h, a * h)
        if kind == "triangle":
            a, h = r.randint(4, 25), r.randint(2, 12) * 2
            return "底 %d 厘米、高 %d 厘米的三角形" % (a, h), "%d × %d ÷ 2 = %d（平方厘米）" % (a, h, a * h // 2)
        if kind == "trapezoid":
            a, b, h = r.randint(3, 12), r.randint(13, 20), r.randint(2, 10) * 2
            return "上底 %d 米、下底 %d 米、高 %d 米的梯形" % (a, b, h), "(%d + %d) × %d ÷ 2 = %d（平方米）" % (a, b, h, (a + b) * h // 2)
        rr = r.randint(1, 10)
        return "半径 %d 厘米的圆" % rr, "3.14 × %d × %d = %s（平方厘米）" % (rr, rr, dec(PI * rr * rr))

    for _ in range(2):
        q, a = problem()
        c.examples.append(("例 求%s的面积" % q, [a]))
    if kind == "combo":
        c.examples[1] = ("例 长方形上面拼一个三角形", ["8 × 5 + 8 × 3 ÷ 2 = 52（平方厘米）"])
    for _ in range(6):
        q, a = problem()
        c.exercises.append(("%s，面积是多少？" % q, a))
    c.summary += [formulas[kind], "面积单位：平方厘米、平方分米、平方米。"]


def fam_volume(r, topic, grade, c):
    if "圆柱" in topic or "圆锥" in topic:
        cone = "圆锥" in topic
        c.explain += ["# 一、%s" % ("圆锥" if cone else "圆柱"),
                      "圆柱的侧面展开是一个长方形，侧面积 = 底面周长 × 高。" if not cone else "圆锥的体积等于和它等底等高的圆柱体积的 1/3。",
                      "圆柱的体积 = 底面积 × 高。" if not cone else "圆锥的体积 = 底面积 × 高 ÷ 3。",
                      "@figure 200 200 align=center",
                      "ellipse 100 40 70 20 fill=#CFE3FA line=#2C68B0,2" if not cone else "polygon 30,160 170,160 100,20 fill=linear(#FFE1A8,#F5A33C) line=#C06010,2",
                      "rect 30 40 140 120 fill=linear(#E3F1FF,#A9CBF2,0)" if not cone else "ellipse 100 160 70 20 fill=#F5A33C line=#C06010,2",
                      "ellipse 100 160 70 20 fill=#A9CBF2 line=#2C68B0,2" if not cone else "label 180 90 size=16 高",
                      "@end"]
        for _ in range(2):
            rr, h = r.randint(1, 6), r.randint(2, 10) * 3
            if cone:
                c.examples.append(("例 底面半径 %d 厘米、高 %d 厘米的圆锥" % (rr, h), ["3.14 × %d × %d × %d ÷ 3 = %s（立方厘米）" % (rr, rr, h, dec(PI * rr * rr * h / 3))]))
            elif "表面积" in topic:
                c.examples.append(("例 底面半径 %d 厘米、高 %d 厘米" % (rr, h), ["2 × 3.14 × %d × %d = %s" % (rr, h, dec(2 * PI * rr * h)),
                                                                            "3.14 × %d × %d × 2 = %s" % (rr, rr, dec(PI * rr * rr * 2)),
                                                                            "表面积：%s + %s = %s（平方厘米）" % (dec(2 * PI * rr * h), dec(PI * rr * rr * 2), dec(2 * PI * rr * h + 2 * PI * rr * rr))]))
            else:
                c.examples.append(("例 底面半径 %d 厘米、高 %d 厘米的圆柱" % (rr, h), ["3.14 × %d × %d × %d = %s（立方厘米）" % (rr, rr, h, dec(PI * rr * rr * h))]))
        for _ in range(5):
            rr, h = r.randint(1, 5), r.randint(1, 8) * 3
            if cone:
                c.exercises.append(("底面半径 %d 米、高 %d 米的圆锥，体积是多少？" % (rr, h), "3.14 × %d × %d × %d ÷ 3 = %s（立方米）" % (rr, rr, h, dec(PI * rr * rr * h / 3))))
            else:
                c.exercises.append(("底面半径 %d 米、高 %d 米的圆柱，体积是多少？" % (rr, h), "3.14 × %d × %d × %d = %s（立方米）" % (rr, rr, h, dec(PI * rr * rr * h))))
        c.summary += ["圆柱体积 = 底面积 × 高。", "圆锥体积 = 底面积 × 高 ÷ 3。"]
        return
    a, b, h = r.randint(3, 9), r.randint(2, 6), r.randint(2, 8)
    surface = "表面积" in topic or "展开" in topic
    c.explain += ["# 一、长方体和正方体",
                  "长方体有 6 个面、12 条棱、8 个顶点；相对的面完全相同。正方体的 6 个面都是相同的正方形。",
                  "表面积 = (长 × 宽 + 长 × 高 + 宽 × 高) × 2。" if surface else "体积 = 长 × 宽 × 高，正方体的体积 = 棱长 × 棱长 × 棱长。"]
    c.explain += cuboid_figure(a, b, h)
    if surface:
        c.examples.append(("例 长 %d、宽 %d、高 %d（厘米）" % (a, b, h), ["(%d × %d + %d × %d + %d × %d) × 2 = %d（平方厘米）" % (a, b, a, h, b, h, (a * b + a * h + b * h) * 2)]))
        s = r.randint(2, 9)
        c.examples.append(("例 棱长 %d 厘米的正方体" % s, ["%d × %d × 6 = %d（平方厘米）" % (s, s, s * s * 6)]))
    else:
        c.examples.append(("例 长 %d、宽 %d、高 %d（厘米）" % (a, b, h), ["%d × %d × %d = %d（立方厘米）" % (a, b, h, a * b * h)]))
        s = r.randint(2, 9)
        c.examples.append(("例 棱长 %d 分米的正方体" % s, ["%d × %d × %d = %d（立方分米）" % (s, s, s, s ** 3)]))
    for _ in range(6):
        a, b, h = r.randint(2, 12), r.randint(2, 8), r.randint(2, 10)
        if surface:
            c.exercises.append(("长 %d 米、宽 %d 米、高 %d 米，表面积？" % (a, b, h), "(%d × %d + %d × %d + %d × %d) × 2 = %d（平方米）" % (a, b, a, h, b, h, (a * b + a * h + b * h) * 2)))
        elif "进率" in topic or "容积" in topic:
            v = r.randint(2, 9)
            c.exercises.append(("%d 立方米是多少立方分米？" % v, "%d × 1000 = %d（立方分米）" % (v, v * 1000)))
        else:
            c.exercises.append(("长 %d 米、宽 %d 米、高 %d 米，体积？" % (a, b, h), "%d × %d × %d = %d（立方米）" % (a, b, h, a * b * h)))
    c.summary += ["长方体体积 = 长 × 宽 × 高。", "1 立方米 = 1000 立方分米，1 升 = 1000 毫升。"]


def fam_angles(r, topic, grade, c):
    c.explain += ["# 一、线与角",
                  "线段有两个端点；射线有一个端点，向一端无限延长；直线没有端点。",
                  "从一点引出两条射线所组成的图形叫做角。量角用量角器，单位是度（°）。",
                  "- 锐角小于 90°，直角等于 90°，钝角大于 90° 小于 180°。",
                  "- 平角等于 180°，周角等于 360°。"]
    c.explain += ["@figure 600 140 align=center", "line 20 120 180 120 line=#333333,3", "line 20 120 130 30 line=#333333,3",
                  "label 60 90 size=16 锐角", "line 220 120 380 120 line=#333333,3", "line 220 120 220 20 line=#333333,3",
                  "rect 220 104 16 16 fill=none line=red,2", "label 250 90 size=16 直角", "line 430 120 590 120 line=#333333,3",
                  "@anim fade=8", "line 430 120 360 40 line=red,3", "label 450 90 size=16 钝角", "@end"]
    if "内角和" in topic or "三角形" in topic:
        for _ in range(2):
            a, b = r.randint(30, 80), r.randint(20, 70)
            c.examples.append(("例 两个角是 %d 度和 %d 度" % (a, b), ["180 - %d - %d = %d（度）" % (a, b, 180 - a - b)]))
        for _ in range(6):
            a, b = r.randint(20, 90), r.randint(20, 60)
            c.exercises.append(("三角形两个内角是 %d 度、%d 度，第三个角是多少度？" % (a, b), "180 - %d - %d = %d（度）" % (a, b, 180 - a - b)))
        c.summary += ["三角形的内角和是 180 度。", "三角形具有稳定性。"]
        return
    for _ in range(2):
        a = r.randint(20, 160)
        c.examples.append(("例 平角减去 %d 度" % a, ["180 - %d = %d（度）" % (a, 180 - a)]))
    for _ in range(6):
        a = r.randint(10, 80)
        c.exercises.append(("直角减去 %d 度是多少度？" % a, "90 - %d = %d（度）" % (a, 90 - a)))
    c.summary += ["线段有两个端点，射线一个，直线没有。", "1 直角 = 90°，1 平角 = 180°，1 周角 = 360°。"]


def fam_shapes(r, topic, grade, c):
    kinds = {"四边形": ["rect", "square", "parallelogram", "trapezoid"], "平行四边形": ["parallelogram", "rect"],
             "梯形": ["trapezoid", "parallelogram"], "三角形": ["triangle", "triangle"], "圆": ["circle"]}
    shown = ["rect", "triangle", "parallelogram", "circle"]
    for key, k in kinds.items():
        if key in topic:
            shown = k
            break
    c.explain += ["# 一、观察与发现", "仔细观察下面的图形，说一说它们的边和角有什么特点。"]
    c.explain += shapes_figure(shown)
    c.explain += ["- 长方形对边相等，四个角都是直角；正方形四条边都相等。",
                  "- 平行四边形两组对边分别平行；梯形只有一组对边平行。"]
    if "对称" in topic or "旋转" in topic or "平移" in topic or "放大" in topic:
        c.explain[-2:] = ["- 平移：图形沿直线移动，形状、大小不变。", "- 旋转：图形绕一个点转动；轴对称：沿直线对折后两侧完全重合。"]
        k = r.randint(2, 4)
        a, b = r.randint(2, 6), r.randint(2, 5)
        c.examples.append(("例 长 %d、宽 %d 的长方形按 %d∶1 放大" % (a, b, k), ["%d × %d = %d，%d × %d = %d" % (a, k, a * k, b, k, b * k), "面积扩大到 %d × %d = %d 倍" % (k, k, k * k)]))
    elif "圆" in topic:
        rr = r.randint(2, 9)
        c.examples.append(("例 半径 %d 厘米" % rr, ["直径：%d × 2 = %d（厘米）" % (rr, rr * 2)]))
    else:
        a, b = r.randint(5, 15), r.randint(2, 6)
        c.examples.append(("例 长 %d、宽 %d 的长方形" % (a, b), ["周长：(%d + %d) × 2 = %d" % (a, b, (a + b) * 2)]))
    c.examples.append(("例 数一数", ["3 个三角形和 2 个正方形：3 × 3 + 2 × 4 = 17（条边）"]))
    for _ in range(5):
        n = r.randint(2, 9)
        c.exercises.append(("%d 个正方形一共有多少条边？" % n, "%d × 4 = %d（条）" % (n, n * 4)))
    c.summary += ["认识图形要看边和角的特点。", "图形经过平移、旋转，形状和大小都不变。"]


def fam_stats(r, topic, grade, c):
    names = ["一班", "二班", "三班", "四班", "五班"]
    values = [r.randint(12, 40) for _ in names]
    c.explain += ["# 一、收集和整理数据", "把收集到的数据整理成统计表或统计图，可以清楚地看出数量的多少。"]
    c.explain += bars(values, names, "人")
    total = sum(values)
    c.examples.append(("例 1 一共有多少人？", [" + ".join(str(v) for v in values) + " = %d（人）" % total]))
    c.examples.append(("例 2 最多的比最少的多多少？", ["%d - %d = %d（人）" % (max(values), min(values), max(values) - min(values))]))
    if "平均" in topic:
        vals = [r.randint(80, 99) for _ in range(4)]
        vals[-1] -= sum(vals) % 4
        c.examples[1] = ("例 2 求平均成绩", ["(" + " + ".join(map(str, vals)) + ") ÷ 4 = %s（分）" % dec(F(sum(vals), 4))])
    for _ in range(5):
        vals = [r.randint(10, 50) for _ in range(r.randint(3, 5))]
        n = len(vals)
        s = sum(vals)
        extra = (n - s % n) % n
        vals[0] += extra
        c.exercises.append(("求 " + "、".join(map(str, vals)) + " 的平均数", "(" + " + ".join(map(str, vals)) + ") ÷ %d = %d" % (n, sum(vals) // n)))
    c.summary += ["统计表和统计图能清楚地表示数据。", "平均数 = 总数 ÷ 份数。"]


def fam_probability(r, topic, grade, c):
    c.explain += ["# 一、可能性", "有些事情一定会发生，有些事情不可能发生，有些事情可能发生。",
                  "可能性的大小与数量有关：盒子里哪种颜色的球多，摸到它的可能性就大。"]
    c.explain += ["@figure 400 90 align=center"] + ["circle %d 45 26 fill=radial(#FFFFFF,%s)" % (40 + 64 * i, "#D9534F" if i < 4 else "#4F8FDA") for i in range(6)] + ["@end"]
    c.examples.append(("例 盒子里有 4 个红球、2 个蓝球", ["摸到红球的可能性是 4/6 = 2/3", "摸到蓝球的可能性是 2/6 = 1/3"]))
    c.examples.append(("例 掷一个骰子", ["点数是偶数的可能性是 3/6 = 1/2"]))
    for _ in range(5):
        a, b = r.randint(1, 8), r.randint(1, 8)
        c.exercises.append(("%d 个红球、%d 个黄球，摸到红球的可能性？" % (a, b), "%d/%d = %s" % (a, a + b, frac(F(a, a + b)))))
    c.summary += ["事件的发生有“一定”“可能”“不可能”三种情况。", "数量越多，可能性越大。"]


def fam_bignumbers(r, topic, grade, c):
    c.explain += ["# 一、数位和计数单位", "个、十、百、千、万、十万、百万、千万、亿……都是计数单位，每相邻两个计数单位之间的进率都是 10。",
                  "读数时从高位起，一级一级地读；每级末尾的 0 不读，中间连续的 0 只读一个零。",
                  "@table size=14", "| 亿级 | 万级 | 个级 |", "| 千亿位 百亿位 十亿位 亿位 | 千万位 百万位 十万位 万位 | 千位 百位 十位 个位 |"]
    for _ in range(2):
        n = r.randint(12, 99)
        c.examples.append(("例 %d 个万是多少？" % n, ["%d × 10000 = %d" % (n, n * 10000)]))
    for _ in range(6):
        n = r.randint(2, 99) * r.choice([10000, 100000000]) + r.choice([0, 0, 5000])
        if n % 10000 == 0:
            unit = 100000000 if n % 100000000 == 0 else 10000
            c.exercises.append(("%d 改写成以“%s”作单位的数" % (n, "亿" if unit > 10000 else "万"), "%d ÷ %d = %d" % (n, unit, n // unit)))
        else:
            c.exercises.append(("%d 改写成以“万”作单位的数" % n, "%d ÷ 10000 = %s" % (n, dec(F(n, 10000)))))
    c.summary += ["相邻两个计数单位之间的进率是 10。", "改写成以“万”或“亿”作单位的数，就是除以 10000 或 100000000。"]


def fam_equation(r, topic, grade, c):
    c.explain += ["# 一、方程", "含有未知数的**等式**叫做方程。",
                  "等式两边同时加上、减去、乘或除以同一个数（0 除外），左右两边仍然相等。",
                  "求方程的解，要记得检验：把解代入原方程，看左右两边是否相等。",
                  "@figure 420 140 align=center", "polygon 200,120 220,120 210,40 fill=#888888",
                  "rect 40 30 340 10 fill=linear(#C07A10,#F0A552,0)", "rect 60 0 60 30 fill=#4F8FDA", "label 90 4 align=center size=18 color=white x",
                  "rect 300 0 60 30 fill=#F5A33C", "label 330 4 align=center size=18 color=white 8", "@end"]
    for _ in range(2):
        x, a = r.randint(3, 40), r.randint(2, 30)
        c.examples.append(("例 解方程 x + %d = %d" % (a, x + a), ["%d - %d = %d，所以方程的解是 x = %d" % (x + a, a, x, x), "检验：%d + %d = %d" % (x, a, x + a)]))
    for _ in range(6):
        x, a = r.randint(2, 30), r.randint(2, 9)
        if r.random() < 0.5:
            c.exercises.append(("解方程 %dx = %d" % (a, a * x), "%d ÷ %d = %d，x = %d" % (a * x, a, x, x)))
        else:
            c.exercises.append(("解方程 x - %d = %d" % (a, x), "%d + %d = %d，x = %d" % (x, a, x + a, x + a)))
    c.summary += ["含有未知数的等式叫方程。", "解方程要依据等式的性质，解完要检验。"]


def fam_ratio(r, topic, grade, c):
    a, b = r.choice([(12, 16), (15, 20), (18, 24), (9, 12), (10, 25)])
    g = math.gcd(a, b)
    c.explain += ["# 一、比和比例", "两个数相除又叫做两个数的**比**。比的前项除以后项所得的商，叫做比值。",
                  "比的前项和后项同时乘或除以相同的数（0 除外），比值不变。",
                  "表示两个比相等的式子叫做比例；在比例里，两个外项的积等于两个内项的积。"]
    c.examples.append(("例 1 化简 %d∶%d，求比值" % (a, b), ["%d∶%d 化简后是 %d∶%d" % (a, b, a // g, b // g), "比值：%d ÷ %d = %s" % (a, b, dec(F(a, b)))]))
    if "按比分配" in topic:
        t, p, q = r.choice([(60, 2, 3), (120, 3, 5), (84, 3, 4)])
        c.examples.append(("例 2 %d 本书按 %d∶%d 分" % (t, p, q), ["%d ÷ (%d + %d) × %d = %d（本）" % (t, p, q, p, t // (p + q) * p), "%d ÷ (%d + %d) × %d = %d（本）" % (t, p, q, q, t // (p + q) * q)]))
    elif "比例尺" in topic:
        c.examples.append(("例 2 比例尺 1∶1000000，图上 5 厘米", ["5 × 1000000 = 5000000（厘米）", "5000000 厘米是 50 千米。"]))
    else:
        c.examples.append(("例 2 解比例 3∶x 和 4∶8 相等", ["4x 等于 3 × 8，3 × 8 = 24", "24 ÷ 4 = 6，x = 6"]))
    for _ in range(6):
        p, q = r.randint(1, 9), r.randint(1, 9)
        k = r.randint(2, 8)
        c.exercises.append(("求 %d∶%d 的比值" % (p * k, q * k), "%d ÷ %d = %s" % (p * k, q * k, frac(F(p, q)))))
    c.summary += ["比的前项除以后项就是比值。", "比例中两外项之积等于两内项之积。"]


def fam_percent(r, topic, grade, c):
    c.explain += ["# 一、百分数", "表示一个数是另一个数的百分之几的数，叫做百分数，也叫百分率或百分比。",
                  "百分数化小数：去掉百分号，小数点向左移动两位。"]
    if "折扣" in topic:
        c.explain.append("商品打“八折”，就是按原价的 80% 出售。")
    if "成数" in topic:
        c.explain.append("“三成”就是 30%，“三成五”就是 35%。")
    if "税" in topic or "利率" in topic:
        c.explain.append("利息 = 本金 × 利率 × 存期；应纳税额 = 收入 × 税率。")
    for _ in range(2):
        p = r.choice([5, 12, 20, 25, 35, 40, 75, 80])
        c.examples.append(("例 %d%% 化成小数和分数" % p, ["%d%% = %s = %s" % (p, dec(F(p, 100)), frac(F(p, 100)))]))
    for _ in range(6):
        base = r.randint(2, 20) * 100
        p = r.choice([5, 10, 15, 20, 25, 30, 40, 60, 75, 80, 90])
        if "利率" in topic:
            c.exercises.append(("本金 %d 元，年利率 2.75%%，存 2 年，利息多少元？" % base, "%d × 2.75%% × 2 = %s（元）" % (base, dec(F(base) * F(275, 10000) * 2))))
        else:
            c.exercises.append(("%d 的 %d%% 是多少？" % (base, p), "%d × %d%% = %s" % (base, p, dec(F(base * p, 100)))))
    c.summary += ["百分数表示一个数是另一个数的百分之几。", "求一个数的百分之几是多少，用乘法。"]


def fam_negative(r, topic, grade, c):
    c.explain += ["# 一、负数", "像 -3、-5 这样的数是负数，读作负三、负五；0 既不是正数也不是负数。",
                  "在数轴上，0 右边的数是正数，左边的数是负数；越往右，数越大。"]
    c.explain += ["@figure 680 100 align=center", "numberline 10 60 660 -5 5 mark=-3,2", "@end"]
    c.examples.append(("例 1 温度从 -3 度上升 5 度", ["-3 + 5 = 2（度）"]))
    c.examples.append(("例 2 比 2 小 6 的数", ["2 - 6 = -4"]))
    for _ in range(6):
        a, b = r.randint(-9, 5), r.randint(1, 9)
        c.exercises.append(("从 %d 向右移动 %d 个单位是几？" % (a, b), "%d + %d = %d" % (a, b, a + b)))
    c.summary += ["正数、0、负数都可以在数轴上表示。", "数轴上越往右的数越大。"]


def fam_factors(r, topic, grade, c):
    n = r.choice([12, 18, 24, 30, 36])
    fs = [d for d in range(1, n + 1) if n % d == 0]
    c.explain += ["# 一、因数和倍数", "在 a × b = c 的整数乘法中，a 和 b 都是 c 的因数，c 是 a 和 b 的倍数。",
                  "%d 的因数有：%s。" % (n, "、".join(map(str, fs))),
                  "个位上是 0、2、4、6、8 的数是 2 的倍数；个位上是 0 或 5 的数是 5 的倍数；各位上数的和是 3 的倍数，这个数就是 3 的倍数。",
                  "只有 1 和它本身两个因数的数叫质数；除了 1 和它本身还有别的因数的数叫合数。"]
    c.examples.append(("例 1 %d 的因数" % n, ["%d = %s" % (n, " = ".join("%d × %d" % (d, n // d) for d in fs if d * d <= n))]))
    m = r.randint(100, 999)
    s = sum(int(d) for d in str(m))
    c.examples.append(("例 2 %d 是不是 3 的倍数？" % m, ["%s = %d" % (" + ".join(str(m)), s),
                                                   "%d %s 3 的倍数，所以 %d %s 3 的倍数。" % (s, "是" if s % 3 == 0 else "不是", m, "是" if s % 3 == 0 else "不是")]))
    for _ in range(6):
        a = r.randint(2, 12)
        k = r.randint(2, 9)
        c.exercises.append(("%d 的 %d 倍是多少？" % (a, k), "%d × %d = %d" % (a, k, a * k)))
    c.summary += ["一个数的因数是有限的，倍数是无限的。", "1 既不是质数也不是合数。"]


def fam_position(r, topic, grade, c):
    if "数对" in topic:
        pts = [(r.randint(1, 7), r.randint(1, 7), n) for n in "ABC"]
        c.explain += ["# 一、用数对确定位置", "用两个数表示位置：先写**列**，再写**行**，中间用逗号隔开，外面加括号。"]
        c.explain += grid_figure(pts)
        c.examples.append(("例 A 点向右平移 2 格", ["A(%d,%d) 向右 2 格：%d + 2 = %d" % (pts[0][0], pts[0][1], pts[0][0], pts[0][0] + 2)]))
        for _ in range(5):
            x, d = r.randint(1, 6), r.randint(1, 3)
            c.exercises.append(("第 %d 列向右 %d 列是第几列？" % (x, d), "%d + %d = %d" % (x, d, x + d)))
        c.summary += ["数对先列后行。"]
        return
    c.explain += ["# 一、认识方向", "早晨面向太阳，前面是东，后面是西，左面是北，右面是南。",
                  "地图通常是上北、下南、左西、右东。"]
    c.explain += compass_figure()
    c.examples.append(("例 小明向东走 120 米，再向北走 80 米", ["一共走了 120 + 80 = 200（米）"]))
    for _ in range(5):
        a, b = r.randint(1, 9) * 50, r.randint(1, 9) * 50
        c.exercises.append(("向东走 %d 米，再向南走 %d 米，一共走了多少米？" % (a, b), "%d + %d = %d（米）" % (a, b, a + b)))
    c.summary += ["东与西相对，南与北相对。", "地图上北下南、左西右东。"]


def fam_thinking(r, topic, grade, c):
    if "鸡兔" in topic:
        h, rab = r.randint(20, 40), r.randint(5, 15)
        legs = 2 * h + 2 * rab
        c.explain += ["# 一、鸡兔同笼", "假设笼子里全是鸡，每只兔就少算了 2 条腿。用少算的腿数除以 2，就是兔的只数。"]
        c.examples.append(("例 %d 个头，%d 条腿" % (h, legs), ["(%d - 2 × %d) ÷ 2 = %d（只兔）" % (legs, h, rab), "%d - %d = %d（只鸡）" % (h, rab, h - rab)]))
        for _ in range(4):
            h, rab = r.randint(10, 30), r.randint(2, 9)
            legs = 2 * h + 2 * rab
            c.exercises.append(("%d 个头、%d 条腿，兔有几只？" % (h, legs), "(%d - 2 × %d) ÷ 2 = %d（只）" % (legs, h, rab)))
        c.summary += ["假设法：先假设全是鸡，再调整。"]
    elif "植树" in topic:
        c.explain += ["# 一、植树问题", "在一条路上植树，两端都种：棵数 = 间隔数 + 1；只种一端：棵数 = 间隔数；两端都不种：棵数 = 间隔数 - 1。"]
        for _ in range(2):
            d = r.choice([5, 10, 20])
            L = d * r.randint(5, 20)
            c.examples.append(("例 %d 米的路，每隔 %d 米种一棵（两端都种）" % (L, d), ["%d ÷ %d + 1 = %d（棵）" % (L, d, L // d + 1)]))
        for _ in range(4):
            d = r.choice([2, 4, 5, 10])
            L = d * r.randint(6, 30)
            c.exercises.append(("%d 米长的小路一边每隔 %d 米种一棵，两端都种，共几棵？" % (L, d), "%d ÷ %d + 1 = %d（棵）" % (L, d, L // d + 1)))
        c.summary += ["先求间隔数，再看两端种不种。"]
    elif "找次品" in topic:
        c.explain += ["# 一、找次品", "用天平找一个轻一些的次品：把物品尽量平均分成 3 份来称，次数最少。"]
        c.examples.append(("例 9 个零件找次品", ["3 × 3 = 9，至少称 2 次。"]))
        c.examples.append(("例 27 个零件找次品", ["3 × 3 × 3 = 27，至少称 3 次。"]))
        for n, k in [(3, 1), (8, 2), (20, 3), (81, 4)]:
            c.exercises.append(("%d 个零件里有一个次品，至少称几次？" % n, "至少称 %d 次（%s = %d）" % (k, " × ".join(["3"] * k), 3 ** k)))
        c.summary += ["平均分成 3 份，次数最少。"]
    elif "鸽巢" in topic:
        c.explain += ["# 一、鸽巢问题", "把多于 n 个的物体放进 n 个抽屉，总有一个抽屉里至少放进 2 个物体。"]
        c.examples.append(("例 5 支笔放进 4 个笔筒", ["5 ÷ 4 = 1……1", "1 + 1 = 2，总有一个笔筒至少放 2 支。"]))
        for _ in range(4):
            n = r.randint(3, 9)
            m = n * r.randint(2, 4) + r.randint(1, n - 1)
            q, rest = divmod(m, n)
            c.exercises.append(("%d 本书放进 %d 个抽屉，总有一个至少放几本？" % (m, n), "%d ÷ %d = %d……%d，%d + 1 = %d（本）" % (m, n, q, rest, q, q + 1)))
        c.summary += ["物体数 ÷ 抽屉数 = 商……余数，至少数 = 商 + 1。"]
    elif "搭配" in topic or "排列" in topic:
        c.explain += ["# 一、搭配和排列", "按一定的顺序搭配，可以做到不重复、不遗漏。", "3 件上衣和 2 条裤子搭配：每件上衣配 2 条裤子。"]
        c.examples.append(("例 3 件上衣、2 条裤子", ["3 × 2 = 6（种）"]))
        c.examples.append(("例 用 1、2、3 组成两位数（数字不重复）", ["3 × 2 = 6（个）：12、13、21、23、31、32"]))
        for _ in range(4):
            a, b = r.randint(2, 6), r.randint(2, 5)
            c.exercises.append(("%d 种主食、%d 种菜，每次选一种主食一种菜，有几种搭配？" % (a, b), "%d × %d = %d（种）" % (a, b, a * b)))
        c.summary += ["有序思考，不重复、不遗漏。"]
    elif "集合" in topic:
        a, b, both = r.randint(8, 15), r.randint(6, 12), r.randint(2, 5)
        c.explain += ["# 一、集合", "参加两项活动的人数，要减去重复计算的人数。",
                      "@figure 360 150 align=center", "ellipse 130 75 110 65 fill=#4F8FDA55 line=#2C68B0,2",
                      "ellipse 230 75 110 65 fill=#F5A33C55 line=#C06010,2", "label 80 60 size=18 跳绳", "label 250 60 size=18 踢毽", "@end"]
        c.examples.append(("例 跳绳 %d 人，踢毽 %d 人，两项都参加 %d 人" % (a, b, both), ["%d + %d - %d = %d（人）" % (a, b, both, a + b - both)]))
        for _ in range(4):
            a, b, both = r.randint(8, 20), r.randint(6, 15), r.randint(1, 5)
            c.exercises.append(("语文组 %d 人、数学组 %d 人，两组都参加 %d 人，共几人？" % (a, b, both), "%d + %d - %d = %d（人）" % (a, b, both, a + b - both)))
        c.summary += ["总数 = 甲 + 乙 - 重复的部分。"]
    elif "优化" in topic:
        c.explain += ["# 一、优化", "烙饼时，锅里每次最多放 2 张饼，每面要 3 分钟。合理安排，就能节省时间。"]
        c.examples.append(("例 烙 3 张饼", ["3 × 2 ÷ 2 × 3 = 9（分钟）"]))
        for _ in range(4):
            n = r.randint(3, 9)
            c.exercises.append(("烙 %d 张饼，每次 2 张、每面 3 分钟，至少几分钟？" % n, "%d × 2 ÷ 2 × 3 = %d（分钟）" % (n, n * 3)))
        c.summary += ["合理安排，同时做几件事，可以节省时间。"]
    elif "打电话" in topic:
        c.explain += ["# 一、打电话", "每个知道消息的人每分钟都去通知一个人，知道消息的人数每分钟翻一番。"]
        c.examples.append(("例 老师通知 15 人", ["1 + 2 + 4 + 8 = 15，需要 4 分钟。"]))
        for k in range(2, 6):
            c.exercises.append(("%d 分钟最多能通知多少人？" % k, " + ".join(str(2 ** i) for i in range(k)) + " = %d（人）" % (2 ** k - 1)))
        c.summary += ["每分钟知道消息的人数翻一番。"]
    else:  # numbers and shapes
        c.explain += ["# 一、数与形", "从 1 开始的连续奇数相加，和是一个平方数：1 + 3 + 5 = 9 = 3 × 3。",
                      "@figure 300 130 align=center"] + ["rect %d %d 28 28 fill=%s line=white,2" % (20 + 30 * x, 10 + 30 * y, "#4F8FDA" if max(x, y) % 2 == 0 else "#F5A33C")
                                                      for x in range(4) for y in range(4)] + ["@end"]
        c.examples.append(("例 1 + 3 + 5 + 7", ["1 + 3 + 5 + 7 = 16 = 4 × 4"]))
        for k in range(3, 8):
            c.exercises.append(("前 %d 个奇数的和" % k, " + ".join(str(2 * i + 1) for i in range(k)) + " = %d = %d × %d" % (k * k, k, k)))
        c.summary += ["借助图形可以发现数的规律。"]


def fam_units(r, topic, grade, c):
    table = [("千米", "米", 1000), ("米", "分米", 10), ("分米", "厘米", 10), ("厘米", "毫米", 10), ("吨", "千克", 1000),
             ("平方米", "平方分米", 100), ("平方分米", "平方厘米", 100), ("公顷", "平方米", 10000)]
    if "毫米" in topic or "分米" in topic:
        use = table[1:4]
    elif "千米" in topic:
        use = table[0:2]
    elif "吨" in topic:
        use = [table[4]]
    else:
        use = table[5:8]
    c.explain += ["# 一、认识单位", "测量较长的距离用大单位，测量较短的长度用小单位。",
                  "相邻单位之间的进率："] + ["- 1 %s = %d %s" % (a, k, b) for a, b, k in use]
    c.explain += ["@figure 640 70 align=center", "rect 10 20 620 30 fill=linear(#FFF1CF,#FFD27A,0) line=#C07A10,2"] + \
        ["line %d 20 %d %d line=#333333,1.5" % (10 + i * 62, 10 + i * 62, 40 if i % 5 else 50) for i in range(11)] + ["@end"]
    for a, b, k in use[:2]:
        n = r.randint(2, 9)
        c.examples.append(("例 %d %s是多少%s？" % (n, a, b), ["%d × %d = %d（%s）" % (n, k, n * k, b)]))
    for _ in range(6):
        a, b, k = r.choice(use)
        n = r.randint(2, 20)
        if r.random() < 0.5:
            c.exercises.append(("%d %s = ____ %s" % (n, a, b), "%d × %d = %d（%s）" % (n, k, n * k, b)))
        else:
            c.exercises.append(("%d %s = ____ %s" % (n * k, b, a), "%d ÷ %d = %d（%s）" % (n * k, k, n, a)))
    c.summary += ["大单位化小单位乘进率，小单位化大单位除以进率。"]


def fam_laws(r, topic, grade, c):
    c.explain += ["# 一、运算定律", "加法交换律：a + b = b + a；加法结合律：(a + b) + c = a + (b + c)。",
                  "乘法交换律、结合律：a × b = b × a，(a × b) × c = a × (b × c)。",
                  "乘法分配律：(a + b) × c = a × c + b × c。",
                  "运用运算定律，可以使计算**简便**。"]
    a = r.randint(11, 89)
    c.examples.append(("例 1 凑整", ["%d + 37 + %d = %d + %d + 37 = 137" % (a, 100 - a, a, 100 - a)]))
    k = r.randint(3, 9)
    c.examples.append(("例 2 25 × 4", ["25 × %d × 4 = 100 × %d = %d" % (k, k, 100 * k)]))
    for _ in range(6):
        a, b, m = r.randint(2, 9) * 10, r.randint(1, 9), r.randint(11, 49)
        c.exercises.append(("(%d + %d) × %d" % (a, b, m), "(%d + %d) × %d = %d × %d + %d × %d = %d" % (a, b, m, a, m, b, m, (a + b) * m)))
    c.summary += ["交换律、结合律、分配律使计算简便。"]


def fam_mixed(r, topic, grade, c):
    c.explain += ["# 一、四则混合运算", "在没有括号的算式里，先算乘除，后算加减；同级运算从左往右算。",
                  "有括号的，先算括号里面的。", "0 加任何数都得原数；0 乘任何数都得 0；0 除以非 0 的数得 0。"]
    for _ in range(2):
        a, b, d = r.randint(20, 90), r.randint(2, 9), r.randint(2, 9)
        c.examples.append(("例 %d - %d × %d" % (a + b * d, b, d), ["%d - %d × %d = %d - %d = %d" % (a + b * d, b, d, a + b * d, b * d, a)]))
    for _ in range(6):
        a, b, d = r.randint(10, 60), r.randint(10, 40), r.randint(2, 9)
        if r.random() < 0.5:
            c.exercises.append(("(%d + %d) × %d" % (a, b, d), "(%d + %d) × %d = %d" % (a, b, d, (a + b) * d)))
        else:
            c.exercises.append(("%d + %d × %d" % (a, b, d), "%d + %d × %d = %d" % (a, b, d, a + b * d)))
    c.summary += ["先乘除，后加减；有括号先算括号里面的。"]


def fam_times(r, topic, grade, c):
    c.explain += ["# 一、倍的认识", "一个数里有几个另一个数，就说这个数是另一个数的几倍。",
                  "求一个数的几倍是多少，用乘法；求一个数是另一个数的几倍，用除法。",
                  "@figure 520 90 align=center"] + ["circle %d 25 16 fill=#4F8FDA" % (30 + 40 * i) for i in range(2)] + \
        ["circle %d 70 16 fill=#F5A33C" % (30 + 40 * i) for i in range(6)] + ["@end"]
    c.examples.append(("例 1 6 是 2 的几倍？", ["6 ÷ 2 = 3"]))
    c.examples.append(("例 2 4 的 5 倍是多少？", ["4 × 5 = 20"]))
    for _ in range(6):
        a, k = r.randint(2, 12), r.randint(2, 9)
        if r.random() < 0.5:
            c.exercises.append(("%d 是 %d 的几倍？" % (a * k, a), "%d ÷ %d = %d" % (a * k, a, k)))
        else:
            c.exercises.append(("%d 的 %d 倍是多少？" % (a, k), "%d × %d = %d" % (a, k, a * k)))
    c.summary += ["求几倍是多少用乘法，求是几倍用除法。"]


def fam_calculator(r, topic, grade, c):
    c.explain += ["# 一、认识计算工具", "从算筹、算盘到计算器，计算工具越来越方便。",
                  "用计算器计算时，先按数，再按运算符号，最后按等号键。"]
    for _ in range(2):
        a, b = r.randint(1000, 9999), r.randint(100, 999)
        c.examples.append(("例 %d × %d" % (a, b), ["%d × %d = %d" % (a, b, a * b)]))
    for _ in range(6):
        a, b = r.randint(1000, 99999), r.randint(100, 9999)
        c.exercises.append(("%d + %d = ____" % (a, b), "%d + %d = %d" % (a, b, a + b)))
    c.summary += ["计算器能帮助我们计算大数，也能帮助我们探索规律。"]


def fam_practice(r, topic, grade, c):
    c.explain += ["# 一、生活中的数学", "%s是一次综合实践活动：在生活中发现数学问题，用学过的知识解决它。" % topic,
                  "- 先收集数据，再整理数据。", "- 选择合适的方法计算，最后交流结果。"]
    price = [r.randint(3, 12) for _ in range(3)]
    c.examples.append(("例 1 一份午餐" if "午餐" in topic else "例 1 算一算",
                       [" + ".join(map(str, price)) + " = %d（元）" % sum(price)]))
    days, per = r.randint(5, 30), r.randint(10, 40)
    c.examples.append(("例 2 每天 %d 升，%d 天" % (per, days), ["%d × %d = %d（升）" % (per, days, per * days)]))
    for _ in range(5):
        a, b = r.randint(12, 60), r.randint(2, 9)
        c.exercises.append(("每份 %d 元，买 %d 份要多少元？" % (a, b), "%d × %d = %d（元）" % (a, b, a * b)))
    c.summary += ["数学就在我们身边。", "收集数据、整理数据、解决问题。"]


FAMILIES = [
    (("计算工具", "计算器"), fam_calculator),
    (("因数中间",), fam_mul),
    (("积的近似数", "商的近似数", "循环小数"), fam_decimal),
    (("运算定律", "简便"), fam_laws),
    (("鸡兔", "植树", "找次品", "鸽巢", "搭配", "排列", "集合", "优化", "打电话", "数与形"), fam_thinking),
    (("时", "秒", "年、月", "平年", "日历", "时间"), fam_time),
    (("负数", "数轴"), fam_negative),
    (("百分", "折扣", "成数", "税率", "利率"), fam_percent),
    (("比的", "比例", "按比", "化简比"), fam_ratio),
    (("方程", "等式", "字母"), fam_equation),
    (("因数", "倍数", "质数", "奇数"), fam_factors),
    (("周长",), fam_perimeter),
    (("面积单位", "毫米", "千米", "吨"), fam_units),
    (("面积",), fam_area),
    (("体积", "容积", "表面积", "长方体", "正方体", "圆柱", "圆锥"), fam_volume),
    (("分数", "约分", "通分", "倒数", "公因数", "公倍数"), fam_fraction),
    (("小数",), fam_decimal),
    (("角", "线段", "内角和"), fam_angles),
    (("统计", "平均数"), fam_stats),
    (("可能性", "掷一掷"), fam_probability),
    (("亿", "十进制", "万以内数"), fam_bignumbers),
    (("数对", "东", "方向", "路线"), fam_position),
    (("估算",), fam_estimate),
    (("倍的认识",), fam_times),
    (("四则", "括号", "有关0", "意义和各部分", "数量关系", "两步计算", "解决问题"), fam_mixed),
    (("除",), fam_div),
    (("乘", "积"), fam_mul),
    (("加", "减", "口算"), fam_addsub),
    (("四边形", "三角形", "梯形", "平行", "垂直", "对称", "平移", "旋转", "观察物体", "图形", "圆", "设计", "放大",
      "长方形", "正方形", "扇形"), fam_shapes),
]

REVIEW = {"数与计算": fam_mixed, "图形与统计": fam_stats, "数与代数": fam_mixed, "图形与几何": fam_area,
          "统计与概率": fam_probability, "小数乘法和除法": fam_decimal, "方程、因数与倍数": fam_equation,
          "分数的意义和运算": fam_fraction, "数的认识": fam_bignumbers, "数的运算": fam_mixed,
          "式与方程": fam_equation, "比和比例": fam_ratio, "平面图形": fam_area, "立体图形": fam_volume,
          "数学思考": fam_thinking}


def family(topic):
    if topic.startswith("总复习"):
        for key, f in REVIEW.items():
            if key in topic:
                return f
    for keys, f in FAMILIES:
        if any(k in topic for k in keys):
            return f
    return fam_practice


# ---------------------------------------------------------------- pages

def lesson_source(index, caption, grade, series):
    r = random.Random(index * 7919 + 17)
    lecture, topic = caption.split(" ", 1)
    c = Content()
    family(topic)(r, topic, grade, c)
    grade_name = GRADE_NAMES[grade]
    out = ["// Generated by lessons/src/generate.py from the catalog; edit the generator, not this file.",
           "@lesson %d" % index, "@title %s" % caption, "@theme %s" % THEMES[grade], ""]

    def page(captions):
        out.append("")
        out.append("@page")
        for line in captions:
            out.append("@caption " + line)

    page([caption, "%s%s" % (series, grade_name)])
    out += ["@space 60", "@anim fade=10 move=0,-40,10", "@text size=42 align=center color=#1C3F6E %s" % lecture,
            "@space 10", "@anim fade=10 delay=6", "@text size=36 align=center %s" % topic, "@space 30",
            "@text size=22 align=center color=gray 《%s(%s)》电子课件" % (series, grade_name),
            "@figure 500 130 align=center",
            "rect 0 40 500 6 r=3 fill=linear(#5B95D6,#F5A33C,0)",
            "@anim fade=8 delay=10", "circle 60 100 18 fill=radial(#FFFFFF,#F5A33C)",
            "@anim fade=8 delay=14", "circle 250 100 18 fill=radial(#FFFFFF,#5DB55D)",
            "@anim fade=8 delay=18", "circle 440 100 18 fill=radial(#FFFFFF,#4F8FDA)", "@end"]

    page(["一起来学：%s" % topic, "读一读，想一想"])
    in_figure = False
    for line in c.explain:
        out.append(line)
        in_figure = (in_figure or line.startswith("@figure")) and line != "@end"
        # A blank line ends a paragraph; without it the next line would join it.
        if not in_figure and not line.startswith(("@", "#", "-", "|")):
            out.append("")

    per_page = 2
    for start in range(0, len(c.examples), per_page):
        chunk = c.examples[start:start + per_page]
        page(["例题讲解：%s" % topic] + (["看清每一步是怎样算的"] if start == 0 else []))
        out.append("# 二、例题")
        for title, lines in chunk:
            if lines and lines[0].startswith("@figure"):
                out += lines
                continue
            out.append("## " + title)
            for k, line in enumerate(lines):
                if k == len(lines) - 1:
                    out.append("@anim fade=8 delay=%d" % (4 + 4 * k))
                out.append("@text color=#333333 " + line)
            out.append("@space 6")

    page(["练一练：%s" % topic, "先独立完成，再翻到下一页对答案"])
    out.append("# 三、练一练")
    for k, (q, _) in enumerate(c.exercises, 1):
        out.append("%d. %s" % (k, q))

    page(["参考答案"])
    out.append("# 参考答案")
    for k, (_, a) in enumerate(c.exercises, 1):
        out.append("@anim fade=6 delay=%d" % (k * 3))
        out.append("%d. %s" % (k, a))

    photos = next((p for key, p in PHOTO_LESSONS.items() if key == topic), None)
    if photos:
        page(["看一看：生活中的%s" % topic, "说一说你看到了什么"])
        out += ["@picture %s width=700" % photos[0]]
        page(["看一看：生活中的%s（二）" % topic])
        out += ["@picture %s width=700" % photos[1]]

    page(["课堂小结：%s" % topic, "你学会了吗？"])
    out.append("# 四、课堂小结")
    for s in c.summary:
        out.append("- " + s)
    out += ["@space 20", "@anim fade=12 delay=6",
            "@text size=26 align=center color=#C62828 下课啦，把今天学到的讲给家人听一听！"]
    return "\n".join(out) + "\n"


def read_catalog(path):
    nodes = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 5:
                sys.exit("%s:%d: expected 5 tab-separated fields" % (path, n))
            nodes.append((int(fields[0]), fields[1], fields[2]))
    return nodes


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--catalog", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--skip", default="", help="comma-separated lesson numbers written by hand")
    ap.add_argument("--list", action="store_true", help="print the numbers that would be written")
    args = ap.parse_args()
    skip = {int(s) for s in args.skip.split(",") if s}
    nodes = read_catalog(args.catalog)
    grade, series = None, None
    numbers = []
    grades = {"三年级": 3, "四年级": 4, "五年级": 5, "六年级": 6}
    os.makedirs(args.out, exist_ok=True)
    for index, kind, caption in nodes:
        if kind == "folder":
            series = caption[1:caption.index("(")]
            grade = next(g for name, g in grades.items() if name in caption)
            continue
        if kind != "lesson" or index in skip:
            continue
        numbers.append(index)
        if args.list:
            continue
        text = lesson_source(index, caption, grade, series)
        path = os.path.join(args.out, "ttkoj%d.lesson" % index)
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(path + ".part", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".part", path)
    if args.list:
        print(";".join(map(str, numbers)))


if __name__ == "__main__":
    main()
