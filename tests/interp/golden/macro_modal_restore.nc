(A macro's G91 and G20 end with it; its moves and its arguments stay. The preview runs it from "Simulation")
(setup CoolantDelay=2.5)
(macro M8.txt)
|(coolant on)
|%
|G0 X99
|M99
|Simulation
|G91 G20
|G0 X=#1
|M99
%
G54 G0 X10 Y0 Z0
M8
G0 X20
M30
