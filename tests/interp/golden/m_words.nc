(M words: override and stop switches, M10 without a macro, the torch height control window)
(setup MachineType=5 ThcDivider=10 SpindleDelay=2 SpindleRamp=1.5 CoolantDelay=0.5)
%
M50 P0
M50 P1
M51 P0
M53 P0
M10
M11
#981=3.5
M46 I-300 J20
M46 V40 I-100 J200
M47
M7
M8
M9
M3 S1000
M4
M5
M30
