(On the machine a macro runs from "%" with its arguments and the finish part from "Finish"; a macro without "%" runs nothing)
(setup ExecLevel=2 SpindleDelay=1.5 SpindleRamp=4)
(macro M3.txt)
|%
|G4 P=#1
|G4 P=#2
|M99
|Simulation
|G4 P9
|M99
|Finish
|G4 P7
|M99
(macro M4.txt)
|Simulation
|G4 P9
%
M3 S1000
M4
M30
