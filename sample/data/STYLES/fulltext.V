<!-- Full-text view of the sample collections: LinuxDoc (GUIDE, EXAMPLE)
     and DocBook reference pages (MANPAGE), and of HTML documents and DocBook
     articles and books. Sizes in points. -->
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
<!-- A reference follows to the label of its id, found through the book's
     index (the first element carrying that id is often the reference itself). -->
<style name="ref" group="link"><text-before>IF(ISEMPTY(ATTR(NAME)),ATTR(ID),ATTR(NAME))</text-before>
  <script>qor-link target=QUERY('<label id="',ATTR(ID),'">')</script></style>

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

<!-- HTML (headings, paragraphs, lists, verbatim PRE, links); the head,
     its STYLE and SCRIPT are not shown. -->
<style name="head"><hide>all</hide></style>
<style name="style"><hide>all</hide></style>
<style name="script"><hide>all</hide></style>
<style name="h1" group="title1"><font-size>18</font-size></style>
<style name="h2" group="title1"></style>
<style name="h3" group="title2"></style>
<style name="h4" group="title2"><font-size>12</font-size></style>
<style name="h5" group="title2"><font-size>11</font-size></style>
<style name="h6" group="title2"><font-size>11</font-size></style>
<style name="div"><break-before>line</break-before><break-after>line</break-after></style>
<style name="center"><break-before>line</break-before><break-after>line</break-after><justification>center</justification></style>
<style name="blockquote" group="para"><left-indent>+=24</left-indent><right-indent>+=24</right-indent></style>
<style name="address" group="para"><font-slant>italics</font-slant></style>
<style name="pre" group="display"></style>
<style name="br"><break-after>line</break-after></style>
<style name="hr" group="para"><hrule>after</hrule></style>
<style name="ul" group="list"></style>
<style name="ol" group="list"></style>
<style name="menu" group="list"></style>
<style name="dir" group="list"></style>
<style name="li" group="para"><text-before>- </text-before></style>
<style name="ol,li" group="para"><text-before>CNUM(). </text-before></style>
<style name="li,p"></style>
<style name="dl" group="list"></style>
<style name="dt"><font-weight>bold</font-weight><break-before>line</break-before><space-before>3</space-before></style>
<style name="dd" group="para"><left-indent>+=18</left-indent><space-before>0</space-before></style>
<style name="table" group="para"></style>
<style name="tr"><break-before>line</break-before></style>
<style name="td"><text-after>  </text-after></style>
<style name="th"><font-weight>bold</font-weight><text-after>  </text-after></style>
<style name="caption" group="para"><font-slant>italics</font-slant></style>
<style name="code" group="code"></style>
<style name="kbd" group="code"></style>
<style name="samp" group="code"></style>
<style name="var"><font-slant>italics</font-slant></style>
<style name="i"><font-slant>italics</font-slant></style>
<style name="cite"><font-slant>italics</font-slant></style>
<style name="dfn"><font-slant>italics</font-slant></style>
<style name="b"><font-weight>bold</font-weight></style>
<style name="strong"><font-weight>bold</font-weight></style>
<style name="a" group="link"></style>
<style name="img"><text-before>IF(ISEMPTY(ATTR(ALT)),,[ATTR(ALT)])</text-before></style>

<!-- DocBook articles and books -->
<style name="book,title" group="title1"><font-size>20</font-size><justification>center</justification></style>
<style name="bookinfo,title" group="title1"><font-size>20</font-size><justification>center</justification></style>
<style name="article,title" group="title1"><font-size>20</font-size><justification>center</justification></style>
<style name="articleinfo,title" group="title1"><font-size>20</font-size><justification>center</justification></style>
<style name="chapter,title" group="title1"><font-size>18</font-size></style>
<style name="appendix,title" group="title1"><font-size>18</font-size></style>
<style name="preface,title" group="title1"><font-size>18</font-size></style>
<style name="sect1,title" group="title1"></style>
<style name="section,title" group="title1"></style>
<style name="sect2,title" group="title2"></style>
<style name="section,section,title" group="title2"></style>
<style name="sect3,title" group="title2"><font-size>12</font-size></style>
<style name="abstract,para" group="para"><font-slant>italics</font-slant></style>
<style name="itemizedlist" group="list"></style>
<style name="orderedlist" group="list"></style>
<style name="listitem" group="para"><text-before>- </text-before></style>
<style name="orderedlist,listitem" group="para"><text-before>CNUM(). </text-before></style>
<style name="listitem,para"></style>
<style name="variablelist" group="list"></style>
<style name="varlistentry,term"><font-weight>bold</font-weight><break-before>line</break-before><space-before>3</space-before></style>
<style name="varlistentry,listitem" group="para"><left-indent>+=18</left-indent><space-before>0</space-before></style>
<style name="screen" group="display"></style>
<style name="literallayout" group="display"></style>
<style name="synopsis" group="display"></style>
<style name="filename" group="code"></style>
<style name="function" group="code"></style>
<style name="envar" group="code"></style>
<style name="userinput" group="code"></style>
<style name="computeroutput" group="code"></style>
<style name="ulink" group="link"></style>
<style name="xref" group="link"><text-before>ATTR(LINKEND)</text-before></style>
<style name="note" group="para"><left-indent>+=18</left-indent></style>
<style name="warning" group="para"><left-indent>+=18</left-indent></style>
<style name="#QUERY"><font-video>inverse</font-video></style>
</sheet>
