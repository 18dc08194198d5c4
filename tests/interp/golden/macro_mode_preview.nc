(The preview runs a macro from "Simulation" and never its finish part)
(setup SpindleDelay=1.5 SpindleRamp=4)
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
