<!-- Full-text view of the sample collections: LinuxDoc (GUIDE, EXAMPLE)
     and DocBook reference pages (MANPAGE). Sizes in points. -->
<sheet>
<style name="#DEFAULT"><font-family>Georgia</font-family><font-size>11</font-size>
  <line-spacing>14</line-spacing><left-indent>16</left-indent><right-indent>16</right-indent></style>

<group name="para"><break-before>line</break-before><break-after>line</break-after>
  <space-before>5</space-before></group>
<group name="title1"><font-family>Verdana</font-family><font-weight>bold</font-weight><font-size>16</font-size>
  <break-before>line</break-before><break-after>line</break-after><space-before>16</space-before>
  <space-after>6</space-after></group>
<group name="title2"><font-family>Verdana</font-family><font-weight>bold</font-weight><font-size>13</font-size>
  <break-before>line</break-before><break-after>line</break-after><space-before>12</space-before>
  <space-after>4</space-after></group>
<group name="code"><font-family>Courier New</font-family><font-size>10</font-size></group>
<group name="display"><font-family>Courier New</font-family><font-size>10</font-size>
  <justification>verbatim</justification><break-before>line</break-before><break-after>line</break-after>
  <left-indent>+=18</left-indent><space-before>4</space-before></group>
<group name="list"><left-indent>+=18</left-indent><break-before>line</break-before></group>

<!-- LinuxDoc -->
<style name="title" group="title1"><font-size>20</font-size><justification>center</justification></style>
<style name="author" group="para"><justification>center</justification><font-slant>italics</font-slant></style>
<style name="date" group="para"><justification>center</justification></style>
<style name="abstract" group="para"><left-indent>+=24</left-indent><right-indent>+=24</right-indent>
  <font-slant>italics</font-slant></style>
<style name="sect,heading" group="title1"></style>
<style name="sect1,heading" group="title2"></style>
<style name="sect2,heading" group="title2"><font-size>12</font-size></style>
<style name="p" group="para"></style>
<style name="itemize" group="list"></style>
<style name="enum" group="list"></style>
<style name="descrip" group="list"></style>
<style name="item" group="para"><text-before>- </text-before></style>
<style name="tag"><font-weight>bold</font-weight><break-before>line</break-before></style>
<style name="verb" group="display"></style>
<style name="tscreen" group="display"></style>
<style name="tt" group="code"></style>
<style name="em"><font-slant>italics</font-slant></style>
<style name="bf"><font-weight>bold</font-weight></style>
<style name="toc"><hide>all</hide></style>
<!-- Links show their name, else their address, in line. -->
<group name="link"><foreground>blue</foreground><score>under</score></group>
<style name="url" group="link"><text-before>IF(ISEMPTY(ATTR(NAME)),ATTR(URL),ATTR(NAME))</text-before></style>
<style name="htmlurl" group="link"><text-before>IF(ISEMPTY(ATTR(NAME)),ATTR(URL),ATTR(NAME))</text-before></style>
<style name="ref" group="link"><text-before>IF(ISEMPTY(ATTR(NAME)),ATTR(ID),ATTR(NAME))</text-before>
  <script>qor-link tname=id tvalue=ATTR(ID)</script></style>

<!-- DocBook reference pages -->
<style name="refentrytitle" group="title1"></style>
<style name="refname"><font-weight>bold</font-weight></style>
<style name="refpurpose"><text-before> - </text-before></style>
<style name="refsect1,title" group="title1"><font-size>14</font-size></style>
<style name="refsect2,title" group="title2"></style>
<style name="para" group="para"></style>
<style name="cmdsynopsis" group="display"></style>
<style name="programlisting" group="display"></style>
<style name="literal" group="code"></style>
<style name="command"><font-weight>bold</font-weight></style>
<style name="option" group="code"></style>
<style name="replaceable"><font-slant>italics</font-slant></style>
<style name="emphasis"><font-slant>italics</font-slant></style>
<style name="#QUERY"><font-video>inverse</font-video></style>
</sheet>
