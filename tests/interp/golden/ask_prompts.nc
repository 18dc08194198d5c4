(Operator prompts in a run: the answers land in #0 and P0..P9; a cancelled prompt stops the program)
(setup ExecLevel=1)
(answer no)
(answer ok 7)
(answer ok 2.5)
(answer ok 1.5 -3)
(answer cancel)
%
ASKBOOL "Go on?" I2
#10=#0
#0=5
ASKINT "Count" I1 J10
#11=#0
ASKFLT "Depth"
#12=#0
P0=4
ASKMULTI "";"";"Pass %d of %f";"Check the values" ;#11;#12 I2
ASKVAL "First" I-10 J10
ASKVAL "Second"
PRINT "answers ";#10;" ";#11;" ";#12;" ";P0;" ";P1
M0
G0 X1
M30
