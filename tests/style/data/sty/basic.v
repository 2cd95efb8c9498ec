<!DOCTYPE sheet [<!ENTITY sp " ">]>
<sheet levels=2>
<group name=heads><font-weight>bold</font-weight><space-before>+=4</space-before></group>
<style name="#DEFAULT"><font-family>Times&sp;Roman</font-family><font-size>11</font-size></style>
<style name=title group=heads><font-size>+=2</font-size><text-before>Title: </text-before></style>
<style name="chapter,title"><font-size>18</font-size><break-before>on</break-before></style>
<style name="doc,chapter,title"><justification>center</justification></style>
<style name=item><select>LIST,ITEM</select><left-indent>-=3</left-indent><column>yes</column></style>
<style name="title,#header"><hide>all</hide></style>
</sheet>
