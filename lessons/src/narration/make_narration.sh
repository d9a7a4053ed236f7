#!/usr/bin/env bash
# Writes the narration of the demonstration lessons (run by hand; the MP3 files are committed, so
# the build needs no speech synthesiser or encoder). Needs espeak-ng and lame.
# 22050 Hz mono MPEG-2 Layer III at 24 kbit/s, without a Xing/LAME info frame (-t): lessonc
# streams the bare frames.
set -euo pipefail
cd "$(dirname "$0")"
speak() { # name text
  espeak-ng -v cmn -s 150 -w "$1.wav" "$2"
  lame --quiet -t --resample 22.05 -m m -b 24 "$1.wav" "$1.mp3"
  rm -f "$1.wav"
}
speak ttkoj0_1 "电子课件演示一。用控制条上的滚动条前后翻页。"
speak ttkoj0_2 "文字和标题。课件里的文字都是嵌入的字形。"
speak ttkoj1_1 "电子课件演示二。图形、渐变和动画。"
speak ttkoj155_1 "第十讲，除数是整数的小数除法。"
speak ttkoj155_2 "复习。按整数除法去除，商的小数点和被除数的小数点对齐。"
