(A program without a percent line runs no line)
G0 X10
M30
