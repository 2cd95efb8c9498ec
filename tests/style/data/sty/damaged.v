<sheet><style name=a><font-size><left-indent>5</font-size>x</style><bogus><style name=a>
<style name=,,><foreground>F(G(x</foreground><text-after>'open</text-after></style><group>
