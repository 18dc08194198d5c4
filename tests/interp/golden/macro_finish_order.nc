(On the machine the finish part of M3 runs after a rapid move on its line, and before a feed move)
(setup ExecLevel=2)
(macro M3.txt)
|%
|M99
|Finish
|G4 P7
|M99
%
G0 X5 M3 S1000
G1 X6 F600 M3
M30
