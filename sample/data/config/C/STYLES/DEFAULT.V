<!-- The default book stylesheet: LinuxDoc and DocBook element names.
     Dimensions are points; keywords are read by their first letter. -->
<sheet>

<style name="#DEFAULT">
  <font-family>Times New Roman</font-family>
  <font-size>12</font-size>
  <line-spacing>15</line-spacing>
  <left-indent>12</left-indent>
  <right-indent>12</right-indent>
</style>

<!-- Groups shared by both vocabularies -->
<group name="block">
  <break-before>line</break-before>
  <break-after>line</break-after>
  <space-before>6</space-before>
</group>
<group name="heading">
  <font-family>Arial</font-family>
  <font-weight>bold</font-weight>
  <break-before>line</break-before>
  <break-after>line</break-after>
  <space-before>12</space-before>
  <space-after>4</space-after>
</group>
<group name="mono">
  <font-family>Courier New</font-family>
  <font-size>-=1</font-size>
</group>
<group name="verbatim">
  <font-family>Courier New</font-family>
  <font-size>10</font-size>
  <line-spacing>12</line-spacing>
  <justification>verbatim</justification>
  <break-before>line</break-before>
  <break-after>line</break-after>
  <space-before>4</space-before>
  <space-after>4</space-after>
  <left-indent>+=18</left-indent>
</group>
<group name="list">
  <break-before>line</break-before>
  <break-after>line</break-after>
  <space-before>4</space-before>
  <left-indent>+=18</left-indent>
</group>
<group name="hidden">
  <hide>all</hide>
</group>

<!-- LinuxDoc -->
<style name="article"><font-size>12</font-size></style>
<style name="article,title" group="heading">
  <font-size>20</font-size><justification>centre</justification><space-before>18</space-before>
</style>
<style name="author" group="block"><justification>centre</justification><font-slant>italic</font-slant></style>
<style name="date" group="block"><justification>centre</justification></style>
<style name="abstract" group="block"><left-indent>+=24</left-indent><right-indent>+=24</right-indent>
  <font-slant>italic</font-slant></style>
<style name="toc" group="hidden"></style>
<style name="sect" group="block"></style>
<style name="sect1" group="block"></style>
<style name="sect2" group="block"></style>
<style name="sect3" group="block"></style>
<style name="sect,heading" group="heading"><font-size>17</font-size></style>
<style name="sect1,heading" group="heading"><font-size>15</font-size></style>
<style name="sect2,heading" group="heading"><font-size>13</font-size></style>
<style name="sect3,heading" group="heading"><font-size>12</font-size></style>
<style name="p" group="block"></style>
<style name="tscreen" group="block"></style>
<style name="verb" group="verbatim"></style>
<style name="code" group="verbatim"></style>
<style name="tt" group="mono"></style>
<style name="em"><font-slant>italic</font-slant></style>
<style name="it"><font-slant>italic</font-slant></style>
<style name="bf"><font-weight>bold</font-weight></style>
<style name="sf"><font-family>Arial</font-family></style>
<style name="itemize" group="list"></style>
<style name="enum" group="list"></style>
<style name="descrip" group="list"></style>
<style name="itemize,item" group="block"><text-before>&#149; </text-before><space-before>2</space-before></style>
<style name="enum,item" group="block"><space-before>2</space-before></style>
<style name="descrip,tag" group="block"><font-weight>bold</font-weight><left-indent>-=12</left-indent></style>
<style name="descrip,p"><break-before>none</break-before><space-before>0</space-before></style>
<style name="quote" group="block"><left-indent>+=24</left-indent><right-indent>+=24</right-indent></style>
<style name="url"><font-video>regular</font-video><score>underline</score><foreground>blue</foreground></style>
<style name="htmlurl"><score>underline</score><foreground>blue</foreground></style>
<style name="ref"><foreground>blue</foreground></style>
<style name="label" group="hidden"></style>
<style name="footnote"><font-size>-=2</font-size><text-before> [</text-before><text-after>]</text-after></style>

<!-- DocBook -->
<style name="book"></style>
<style name="chapter" group="block"><break-before>page</break-before></style>
<style name="appendix" group="block"><break-before>page</break-before></style>
<style name="section" group="block"></style>
<style name="refsect1" group="block"></style>
<style name="refsect2" group="block"></style>
<style name="title" group="heading"><font-size>14</font-size></style>
<style name="chapter,title" group="heading"><font-size>20</font-size></style>
<style name="appendix,title" group="heading"><font-size>20</font-size></style>
<style name="sect1,title" group="heading"><font-size>16</font-size></style>
<style name="sect2,title" group="heading"><font-size>14</font-size></style>
<style name="sect3,title" group="heading"><font-size>13</font-size></style>
<style name="refsect1,title" group="heading"><font-size>14</font-size><left-indent>-=6</left-indent></style>
<style name="refsect2,title" group="heading"><font-size>12</font-size></style>
<style name="table,title" group="heading"><font-size>11</font-size></style>
<style name="refentry"></style>
<style name="refentryinfo" group="hidden"></style>
<style name="refmeta" group="hidden"></style>
<style name="refnamediv" group="block"><text-before>NAME </text-before><font-size>13</font-size></style>
<style name="refname"><font-weight>bold</font-weight></style>
<style name="refpurpose"><text-before> &#150; </text-before></style>
<style name="refsynopsisdiv" group="block"><text-before>SYNOPSIS</text-before></style>
<style name="cmdsynopsis" group="block"><left-indent>+=18</left-indent><font-family>Courier New</font-family></style>
<style name="command"><font-weight>bold</font-weight></style>
<style name="option"><font-weight>bold</font-weight></style>
<style name="replaceable"><font-slant>italic</font-slant></style>
<style name="cmdsynopsis,arg"><text-before> [</text-before><text-after>]</text-after></style>
<style name="cmdsynopsis,group"><text-before> [</text-before><text-after>]</text-after></style>
<style name="para" group="block"></style>
<style name="simpara" group="block"></style>
<style name="listitem,para"><space-before>2</space-before></style>
<style name="emphasis"><font-slant>italic</font-slant></style>
<style name="literal" group="mono"></style>
<style name="filename" group="mono"></style>
<style name="markup" group="mono"></style>
<style name="email" group="mono"><text-before>&#60;</text-before><text-after>&#62;</text-after></style>
<style name="ulink"><score>underline</score><foreground>blue</foreground></style>
<style name="citerefentry"><font-weight>bold</font-weight></style>
<style name="manvolnum"><text-before>(</text-before><text-after>)</text-after></style>
<style name="programlisting" group="verbatim"></style>
<style name="screen" group="verbatim"></style>
<style name="literallayout" group="verbatim"><font-family>Times New Roman</font-family></style>
<style name="itemizedlist" group="list"></style>
<style name="orderedlist" group="list"></style>
<style name="variablelist" group="list"></style>
<style name="itemizedlist,listitem" group="block"><text-before>&#149; </text-before><space-before>2</space-before></style>
<style name="varlistentry" group="block"><space-before>4</space-before></style>
<style name="term"><font-weight>bold</font-weight><break-after>line</break-after></style>
<style name="varlistentry,listitem"><left-indent>+=18</left-indent></style>
<style name="note" group="block"><left-indent>+=24</left-indent><text-before>Note: </text-before></style>
<style name="warning" group="block"><left-indent>+=24</left-indent><text-before>Warning: </text-before>
  <foreground>red</foreground></style>
<style name="copyright" group="block"><font-size>-=2</font-size><text-before>Copyright </text-before></style>
<style name="year"><text-after> </text-after></style>

<!-- CALS tables (DocBook) -->
<style name="table" group="block"><hrule>surround</hrule><vrule>surround</vrule></style>
<style name="informaltable" group="block"><hrule>surround</hrule></style>
<style name="tgroup"></style>
<style name="colspec" group="hidden"></style>
<style name="spanspec" group="hidden"></style>
<style name="thead"><font-weight>bold</font-weight></style>
<style name="row"><break-before>line</break-before><vrule>children</vrule><hrule>after</hrule></style>
<style name="entry"><column>yes</column><width>120</width><left-indent>4</left-indent><right-indent>4</right-indent></style>

<!-- Roles of the views -->
<style name="#ANNOT"><icon-position>inline</icon-position></style>
<style name="#QUERY"><font-video>inverse</font-video></style>
<style name="#TEXT-BEFORE"></style>
<style name="#TEXT-AFTER"></style>
</sheet>
